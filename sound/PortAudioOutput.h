#pragma once

#include <chrono>

#include "sound/AudioOutput.h"

// Plays on the system's default output through PortAudio: 16-bit mono at
// 11025 samples per second, one blocking stream per sound.
class PortAudioOutput : public AudioOutput {
public:
    explicit PortAudioOutput(AudioErrorReporter reporter = {});
    ~PortAudioOutput() override;

    bool open() override;
    void write(const std::int16_t* samples, std::size_t count) override;
    void close() override;

private:
    int tryOpen();
    bool startLibrary();
    void stopLibrary();

    bool libraryStarted_ = false;
    void* stream_ = nullptr;  // PaStream, kept opaque so users need no PortAudio headers
    std::chrono::steady_clock::time_point lastWriteDone_{};
};
