#pragma once

#include <cstdint>
#include <vector>

#include "model/Typology.h"

class Random;

// What chance gives: vowel systems made without any population, measured
// beside the world's languages exactly as a population's system is
// (compareWithWorld), so that a run can be set between chance and the world.
//  - random systems: every vowel a point drawn uniformly from the reachable
//    space (ReachableSpace);
//  - dispersed systems: each a random system moved, vowel by vowel, down the
//    dispersion energy until no move inside the space lowers it, the local
//    optimum of Liljencrants and Lindblom's model reached from that start.
// Both are drawn from a generator started at the seed, so the same seed,
// size, lambda and world give the same baseline bit for bit.

// The seed the programs use; a baseline is given with the seed it came from.
inline constexpr std::uint32_t typologyBaselineSeed = 1;
// How many systems of each kind one baseline measures.
inline constexpr int randomBaselineSystems = 50;
inline constexpr int dispersedBaselineSystems = 10;

// A point drawn uniformly from the reachable space: F1 then F2', each from
// two raw draws (30 bits), drawn again until the point lies inside.
Percept randomReachablePercept(const ReachableSpace& space, Random& random);

// size vowels, drawn one after another.
std::vector<Percept> randomSystem(int size, const ReachableSpace& space, Random& random);

// A random system, then moved down the dispersion energy at this lambda.
std::vector<Percept> dispersedSystem(int size, const ReachableSpace& space, double lambda, Random& random);

// Systems of one kind, summed up as a sweep's row sums up a run.
struct BaselineFigures {
    int systems = 0;
    // The mean over the systems of the share of the same-size languages that
    // have the system's configuration by sound, and of those that have its
    // structure.
    double configurationShare = 0.0;
    double structureShare = 0.0;
    // How many systems have a configuration some language has.
    int attested = 0;
    // Medians over the systems.
    double closestDistance = 0.0;
    double closestNormalisedDistance = 0.0;
    double dispersion = 0.0;
    double frontGap = 0.0;
    double backGap = 0.0;
};

BaselineFigures baselineFigures(const std::vector<std::vector<Percept>>& systems, const WorldInventories& world,
                                double lambda);

struct TypologyBaseline {
    int size = 0;
    double lambda = 0.0;
    std::uint32_t seed = 0;
    BaselineFigures random;
    BaselineFigures dispersed;
};

// The random systems first, then the dispersed ones, all from one generator
// started at the seed.
TypologyBaseline typologyBaseline(int size, const WorldInventories& world, double lambda,
                                  std::uint32_t seed = typologyBaselineSeed, int randomSystems = randomBaselineSystems,
                                  int dispersedSystems = dispersedBaselineSystems);
