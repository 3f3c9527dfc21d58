/*
 * Installs one handler for the stop signals and lets it kill the helper processes held in a small
 * table of slots. The constructor empties the slots before it installs the handler, and the
 * destructor restores the earlier handling before it closes the descriptors still held. The
 * handler and the ordinary code share only file-wide atomics, so the film's code learns of a stop
 * by asking caught().
 */
#include "plot/StopSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int helperSlots = 2;

// What the handler reads: lock-free atomics only.
std::atomic<int> stopSignal{0};
std::atomic<pid_t> helperPid[helperSlots];
// -1 stands for no pidfd, which is also what a failed pidfd_open returns; killHelper() then does
// nothing.
std::atomic<int> helperPidfd[helperSlots];
struct sigaction earlier[3];

// By its pidfd only: a number could have been given to another process once
// the helper ended and was waited for. (A kernel without pidfds, older than
// 5.3, kills no helper; ffmpeg still ends with us, see FilmEncoder.)
void killHelper(int slot)
{
    const int pidfd = helperPidfd[slot].load();
    if (pidfd >= 0)
        ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
}

void onStop(int signal)
{
    // The system call may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    stopSignal.store(signal);
    for (int slot = 0; slot < helperSlots; ++slot)
        killHelper(slot);
    errno = saved;
}

}  // namespace

StopSignals::StopSignals()
{
    static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free);
    for (int slot = 0; slot < helperSlots; ++slot) {
        helperPid[slot].store(0);
        helperPidfd[slot].store(-1);
    }
    struct sigaction action {};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    for (int s : stopSignals)
        sigaddset(&action.sa_mask, s);
    // Interrupted system calls that can be restarted go on by themselves, so a wait ends through
    // the helper's death and not through EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t k = 0; k < std::size(stopSignals); ++k)
        ::sigaction(stopSignals[k], &action, &earlier[k]);
}

StopSignals::~StopSignals()
{
    for (std::size_t k = 0; k < std::size(stopSignals); ++k)
        ::sigaction(stopSignals[k], &earlier[k], nullptr);
    for (int slot = 0; slot < helperSlots; ++slot)
        if (helperPid[slot].load() > 0)
            forget(helperPid[slot].load());
}

void StopSignals::watch(pid_t pid)
{
    if (pid <= 0)
        return;
    for (int slot = 0; slot < helperSlots; ++slot) {
        if (helperPid[slot].load() != 0)
            continue;
        helperPidfd[slot].store(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
        helperPid[slot].store(pid);
        // A stop that came before the pidfd was stored found nothing to kill in this slot, so it
        // is looked for once more.
        if (caught())
            killHelper(slot);
        return;
    }
}

void StopSignals::forget(pid_t pid)
{
    for (int slot = 0; slot < helperSlots; ++slot) {
        if (pid <= 0 || helperPid[slot].load() != pid)
            continue;
        helperPid[slot].store(0);
        // The slot is emptied before the close, so that a handler starting later does not use a
        // closed descriptor's number.
        const int pidfd = helperPidfd[slot].exchange(-1);
        if (pidfd >= 0)
            ::close(pidfd);
    }
}

int StopSignals::caught()
{
    return stopSignal.load();
}

const char* StopSignals::stoppedBy()
{
    switch (caught()) {
    case SIGINT:
        return "stopped by SIGINT (Ctrl-C)";
    case SIGTERM:
        return "stopped by SIGTERM";
    case SIGHUP:
        return "stopped by SIGHUP (the terminal closed)";
    default:
        return "stopped";
    }
}
