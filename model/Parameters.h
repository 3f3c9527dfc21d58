#pragma once

// The parameter set of one simulation (model/Simulation.h), shared by every
// document of it. Every rule of the model reads it at the moment the rule
// runs. A value-initialised set holds the start-up values.
struct Parameters {
    double stepSizeYoung = 0.03;
    double stepSizeOld = 0.03;
    double speedOfAging = 0.0;
    double chanceOfDying = 0.0;
    double chanceOfNewAgent = 0.0;
    double lambda = 0.3;
    int numberOfCycles = 100;
    double qualityLimit = 0.7;
    double probNewPhoneme = 0.01;
    double probCleanUp = 0.1;
    double articulatorNoise = 0.0;
    double formantNoise = 0.1;
    double distanceImportance = 1.0;
    double distanceThreshold = 0.0;
    int cleanUpMinUses = 5;
    int randomPhonemeTrials = 5;
    double reservedRate = 0.05;
    int imitationMaxPasses = 1000;
};
