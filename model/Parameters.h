#pragma once

// The program-wide parameter set, shared by every open document. Every rule of
// the model reads it at the moment the rule runs.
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

extern Parameters params;

// Puts every parameter back to its start-up value (the runner and the tests
// start each run from there).
void resetParametersToStartup();
