/*
 * Sets up a simulation; the environment is read at each construction, so later changes to it leave
 * existing objects alone.
 */
#include "model/Simulation.h"

#include <cstdlib>
#include <cstring>

namespace {

bool selfChecksFromEnvironment()
{
    const char* value = std::getenv("NOLVA_SELF_CHECKS");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

}  // namespace

Simulation::Simulation() : selfChecks(selfChecksFromEnvironment()) {}
