#pragma once

struct Agent;

// One imitation game; both agents change. 1 for success, 0 for failure.
int playImitationGame(Agent& speaker, Agent& hearer);
