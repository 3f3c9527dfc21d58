#pragma once

// For the tests that hear what the program plays: a command's output, and
// parec recording a sink's monitor of the private sound server
// (tools/test-services.sh) as raw 16-bit mono samples at 11025 Hz.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace sinkrecording {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string runAndRead(const std::string& command) {
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
        if (pclose(p) != 0) return {};
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// parec writing raw 16-bit mono samples of a sink's monitor to a file.
class Recorder {
public:
    Recorder(const std::string& source, const fs::path& file) : file_(file) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> args = {"parec", "-d", source, "--format=s16le", "--rate=11025", "--channels=1",
                                         "--raw"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "parec", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Recorder() { stop(); }

    bool running() const { return pid_ > 0; }

    // The monitor streams silence as soon as parec is connected; once some
    // has arrived, nothing played from now on can be missed.
    bool waitUntilRecording() const {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            std::error_code ec;
            if (fs::file_size(file_, ec) >= 2 * 1100) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    // Waits until what has been recorded so far satisfies done; false when
    // it still does not after 20 s (a bound on failure, never waited out).
    bool waitFor(const std::function<bool(const std::vector<std::int16_t>&)>& done) const {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!done(samples())) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

    std::vector<std::int16_t> stop() {
        if (pid_ > 0) {
            kill(pid_, SIGINT);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        return samples();
    }

private:
    std::vector<std::int16_t> samples() const {
        std::ifstream in(file_, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::vector<std::int16_t> samples(bytes.size() / 2);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                                   static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
        return samples;
    }

    fs::path file_;
    pid_t pid_ = -1;
};

} // namespace sinkrecording

using sinkrecording::Recorder;
using sinkrecording::runAndRead;
