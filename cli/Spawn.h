#pragma once

#include <csignal>
#include <string>
#include <sys/types.h>
#include <vector>

// Starting the programs a sweep runs: always as a list of words, never
// through a shell, so no path or value can be read as code; and tied to this
// process, so that a sweep that is killed (even with SIGKILL, which it cannot
// catch) takes its runners with it.

struct ChildSetup {
    std::string input = "/dev/null";
    std::string output = "/dev/null";  // "" keeps ours
    std::string errors = "/dev/null";  // "" keeps ours
    int deathSignal = SIGTERM;         // what the child gets when we die
    bool ownGroup = false;             // a process group of its own
    std::string directory;             // "" keeps ours
};

// Starts words[0] (searched on the PATH when it holds no slash); its pid, or
// -1 with error set ("PROGRAM: reason") when it could not start.
pid_t spawnProgram(const std::vector<std::string>& words, const ChildSetup& setup, std::string& error);

// Runs a program to its end and gives its exit status (-1 when it could not
// start or was killed by a signal; error then says why). Its standard output
// and error are kept in out and err when given.
int runProgram(const std::vector<std::string>& words, std::string* out, std::string* err, std::string& error,
               const std::string& directory = "");

// Whether a program of that name is on the PATH.
bool haveProgram(const std::string& name);

// Waits for one child, going on after interruptions unless stopWaiting says
// otherwise; the pid, or -1.
pid_t waitChild(pid_t pid, int& status);
