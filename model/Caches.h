#pragma once

// The model remembers what it would otherwise recompute game after game: the
// percepts of stored vowels and the running sums of the partner choice. Every
// cache gives back bit for bit what the plain computation gives, so turning
// them off changes only the speed; tests do so to prove exactly that.
bool cachesEnabled();
void setCachesEnabled(bool on);
