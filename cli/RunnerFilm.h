#pragma once

#include "cli/RunnerCommands.h"

// film PATH EVERY | film off: from now on, append a snapshot of the
// population's vowels to PATH every EVERY games (and one at once), for
// nolva-plot film to draw.
CommandResult filmCommand(Runner& runner, const CommandCall& call);
