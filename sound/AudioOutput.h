#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Shows an audio failure to the user. The windowed program puts it in a
// message box titled "Audio Error"; the runner prints it on standard error.
using AudioErrorReporter = std::function<void(const std::string& message)>;

// The sound output that every VowelPlayer plays on: 16-bit mono PCM at
// 11025 samples per second. The synthesis never talks to a sound library
// itself; a front end installs one concrete output with setAudioOutput.
class AudioOutput {
public:
    // Without a reporter, failures go to standard error.
    explicit AudioOutput(AudioErrorReporter reporter = {});
    virtual ~AudioOutput() = default;

    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    void setErrorReporter(AudioErrorReporter reporter);
    // Hands one failure text to the front end.
    void reportError(const std::string& message) const;

    // Opens the default output device for one sound. On failure the reason has
    // already been reported and nothing is left open.
    virtual bool open() = 0;
    // Plays the samples, blocking until the device has taken all of them.
    // Failures here are not reported: the sound is simply not (fully) heard.
    virtual void write(const std::int16_t* samples, std::size_t count) = 0;
    // Lets what was written finish sounding, then releases the device.
    virtual void close() = 0;
    // Holds the caller until the moment given while the sound plays on: the
    // thread sleeps. An output that is no loudspeaker need not wait.
    virtual void waitUntil(std::chrono::steady_clock::time_point until);

private:
    AudioErrorReporter reporter_;
};

// The process-wide output used by VowelPlayer::play; not owned. Null (the
// start-up value) means no sound at all: play then renders nothing and draws
// nothing from the shared generator.
void setAudioOutput(AudioOutput* output);
AudioOutput* audioOutput();
