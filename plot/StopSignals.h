#pragma once

#include <sys/types.h>

// Ctrl-C, kill and a closed terminal (SIGINT, SIGTERM, SIGHUP) while a film is
// made. The handler only notes the signal and kills the helper programs the
// film is waiting on (ffmpeg, the runner playing a run again): their end ends
// every wait for them, and the film's code unwinds as after any failure,
// removing its temporary files on the way. The program then exits with 128
// and the signal's number, as the other programs do.
//
// A process holds at most one; it is the program's own, above every library.
class StopSignals {
public:
    StopSignals();
    // Gives the signals back their earlier handling.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // A helper to kill at a stop; one watched after a stop is killed at
    // once. Known by a pidfd, so that a stop can never reach another process
    // that was given its number after it ended.
    void watch(pid_t pid);
    // The helper has ended (and may have been waited for).
    void forget(pid_t pid);

    // 0, or the signal that asked the program to stop.
    static int caught();
    // "stopped by SIGINT"...: what the program says as it goes.
    static const char* stoppedBy();
};
