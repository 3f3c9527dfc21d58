#pragma once

struct Agent;
class Simulation;

// One imitation game of sim; both agents change. 1 for success, 0 for
// failure.
int playImitationGame(Simulation& sim, Agent& speaker, Agent& hearer);
