#pragma once

#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Runner.h"

struct RunnerCommand;

// One command line as its handler sees it. Its word count has been checked
// against the command's row.
struct CommandCall {
    const RunnerCommand& command;
    const std::string& line;               // the whole line
    const std::vector<std::string>& words;  // words[0] is the command's name
    const std::string& rest;               // the line after the name (a path may hold blanks)

    // The arguments, without the name.
    std::size_t arguments() const { return words.size() - 1; }
    const std::string& argument(std::size_t i) const { return words[i + 1]; }
    // "usage: " and the command's synopsis, for arguments the count lets pass.
    std::string usage() const;
    // The arguments of the commands that follow the games, "PATH EVERY": the
    // path may hold blanks, EVERY is the last word, a whole number from 1. An
    // error message (or the usage) when they do not read.
    std::optional<std::string> pathAndEvery(std::string& path, int& every) const;
};

// A row of the runner's command table: everything about one command lives
// here, and `--help`, the usage messages and the dispatch all read it.
struct RunnerCommand {
    static constexpr int anyNumber = -1;

    const char* name;
    // The synopsis, as `--help` shows it and a usage error repeats it.
    const char* usage;
    // What it does, for `--help`; '\n' starts a continuation line.
    const char* help;
    // How many words may follow the name (anyNumber: no limit); other counts
    // are a usage error before the handler runs.
    int fewestArguments;
    int mostArguments;
    // False for a command that may make the first document itself (open);
    // any other first command finds a new document made for it.
    bool needsDocument;
    CommandResult (*run)(Runner& runner, const CommandCall& call);
};

// The rows in the order `--help` lists them.
std::span<const RunnerCommand> runnerCommands();

// The row named so, or null.
const RunnerCommand* findRunnerCommand(std::string_view name);

// The "Commands:" section of `--help`: each synopsis, then its help in a
// column of its own.
std::string runnerCommandsHelp();
