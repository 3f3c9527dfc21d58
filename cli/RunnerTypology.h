#pragma once

#include "cli/RunnerCommands.h"

// typology [PATH]: the current vowel system beside the world's languages, for
// people on standard output, or every language by its distance as a table.
CommandResult typologyCommand(Runner& runner, const CommandCall& call);
