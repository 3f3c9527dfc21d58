// nolva-plot stopped by a signal while it writes a film: ffmpeg is stopped,
// the film's temporary file removed, an earlier film of that name kept, and
// the program exits with 128 and the signal's number. Each signal comes once
// the film is under way (ffmpeg running, its file begun), never after a pause.

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "document/FilmSnapshots.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// /proc/PID/stat, empty once the process is gone (reading it may fail then).
std::string procStat(const std::string& pid)
{
    std::string text(4096, '\0');
    const int fd = ::open(("/proc/" + pid + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const ssize_t got = ::read(fd, text.data(), text.size());
    ::close(fd);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

// The children of pid whose program is name (from /proc).
std::vector<pid_t> childrenNamed(pid_t pid, const std::string& name)
{
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return found;
    while (const dirent* entry = ::readdir(proc)) {
        const pid_t child = static_cast<pid_t>(std::atoi(entry->d_name));
        if (child <= 0)
            continue;
        const std::string stat = procStat(entry->d_name);
        const auto close = stat.rfind(')');
        if (close == std::string::npos || stat.find('(') == std::string::npos)
            continue;
        const std::string comm = stat.substr(stat.find('(') + 1, close - stat.find('(') - 1);
        char state = '?';
        int parent = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == pid &&
            comm == name && state != 'Z')
            found.push_back(child);
    }
    ::closedir(proc);
    return found;
}

// Whether pid is gone, or dead and waiting to be reaped.
bool ended(pid_t pid)
{
    const std::string stat = procStat(std::to_string(pid));
    const auto close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z' ||
           stat[close + 2] == 'X';
}

// Waits until holds() — a bound of a minute only ends a test that failed.
bool waitUntil(const std::function<bool()>& holds)
{
    for (int k = 0; k < 60000; ++k) {
        if (holds())
            return true;
        const timespec pause{0, 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    return holds();
}

class FilmStop : public ScratchDirectoryTest {
protected:
    // Far more frames than are drawn before the signal comes.
    void writeSnapshots(const std::string& file)
    {
        FilmSnapshot s;
        s.systemSize = 3;
        s.averageSuccess = 0.5;
        for (int agent = 0; agent < 20; ++agent) {
            for (int v = 0; v < 3; ++v) {
                s.f2Prime.push_back(9.0f + static_cast<float>(v + agent % 5));
                s.f1.push_back(2.0f + static_cast<float>(v));
            }
            s.firstVowel.push_back(static_cast<std::uint32_t>(s.f1.size()));
        }
        std::string bytes = filmFileHeader();
        for (int k = 0; k < 20000; ++k) {
            s.games = k * 10;
            bytes += encodeFilmSnapshot(s);
        }
        writeFile(file, bytes);
    }

    std::vector<std::string> temporaryFiles() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(path("films")))
            if (entry.path().filename().string().front() == '.')
                found.push_back(entry.path().filename().string());
        return found;
    }
};

TEST_F(FilmStop, ASignalStopsEncoderAndRemovesTheUnfinishedFilm)
{
#ifndef NOLVA_PLOT
    GTEST_SKIP() << "nolva-plot is not built (no GUI libraries)";
#else
    if (std::system("command -v ffmpeg >/dev/null") != 0)
        GTEST_SKIP() << "ffmpeg is needed (the ffmpeg package)";
    const std::string snapshots = path("long.snap");
    writeSnapshots(snapshots);
    fs::create_directories(path("films"));
    const std::string film = path("films/run 'one'.mp4");
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        writeFile(film, "an earlier film");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string program = NOLVA_PLOT_PROGRAM;
        std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("film"),
                                const_cast<char*>(snapshots.c_str()), const_cast<char*>(film.c_str()), nullptr};
        pid_t plot = 0;
        ASSERT_EQ(posix_spawn(&plot, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);

        // Under way: ffmpeg runs and has begun the film's temporary file.
        std::vector<pid_t> encoders;
        const bool underWay = waitUntil([&] {
            encoders = childrenNamed(plot, "ffmpeg");
            const std::vector<std::string> begun = temporaryFiles();
            std::error_code ec;
            return encoders.size() == 1 && begun.size() == 1 && fs::file_size(path("films/" + begun[0]), ec) > 0 &&
                   !ec;
        });
        ASSERT_TRUE(underWay) << readFile(path("err"));
        ASSERT_EQ(::kill(plot, signal), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(plot, &status, 0), plot);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal)
            << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                    : "exit status " + std::to_string(WEXITSTATUS(status)));
        EXPECT_NE(readFile(path("err")).find(film + " was not written\n"), std::string::npos) << readFile(path("err"));
        // Stopped and waited for before the program ends, not left to finish.
        EXPECT_TRUE(ended(encoders[0])) << "ffmpeg goes on";
        EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
        EXPECT_EQ(readFile(film), "an earlier film");
        EXPECT_EQ(readFile(path("out")), "");
    }
#endif
}

}  // namespace
