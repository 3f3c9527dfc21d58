#pragma once

#include "io/GameLog.h"
#include "model/Parameters.h"
#include "model/Random.h"
#include "model/Statistics.h"

// Everything one simulation shares beyond its population: the parameter set,
// the random generator, the statistics counters, the sound's pulse countdown,
// the switch of the model's caches and the game log. Nothing of a simulation
// lives anywhere else, so two Simulation objects are completely independent:
// they may run side by side in two threads and each gives the bytes it would
// give alone.
//
// Whoever runs games makes one and passes it down explicitly: the runner has
// one, each document reaches the one it plays in by simulation(), and the
// windowed program makes one that all its documents share, just as they share
// one generator and one parameter set. A Simulation is neither copied nor
// moved, since documents hold on to it.
//
// The members are plain data on purpose: every rule reads them at the moment
// it runs, and what must follow a change (the partner choice's sums after a
// change of distanceImportance or distanceThreshold, a percept after a change
// of a vowel) compares the values it was made from instead of waiting to be
// told.
class Simulation {
public:
    // Start-up parameters, generator state 1 with no draws, counters 0,
    // countdown 0, caches on, the log at GameLog::defaultPath(). Self-checks
    // are on when the environment variable NOLVA_SELF_CHECKS is set to
    // anything but "0" or "" (the test programs set it).
    Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    Parameters params;
    Random random;
    Statistics statistics;

    // Samples until the next excitation pulse of the sound: carried from one
    // vowel to the next by every player of this simulation, never reset.
    int pulseCountdown = 0;

    // The model remembers what it would otherwise recompute game after game:
    // the percepts of stored vowels and the running sums of the partner
    // choice. Every cache gives back bit for bit what the plain computation
    // gives, so turning them off changes only the speed; tests do so to prove
    // exactly that.
    bool cachesEnabled = true;

    // Checks that cost time and catch code that goes around the engine: the
    // partner choice compares its running sums with the population before
    // every choice and ends the process when they differ (an agent changed
    // without the population being told). Off in normal runs.
    bool selfChecks = false;

    // The game log of this simulation's documents.
    GameLog log;
};
