/*
 * Keeps the process-wide output pointer and gives the base class its defaults: failures go to the
 * reporter or else to standard error, and waiting is a plain sleep.
 */
#include "sound/AudioOutput.h"

#include <cstdio>
#include <thread>
#include <utility>

namespace {
// Whoever installs an output keeps it alive until another, or null, replaces it.
AudioOutput* installedOutput = nullptr;
}

AudioOutput::AudioOutput(AudioErrorReporter reporter) : reporter_(std::move(reporter)) {}

void AudioOutput::setErrorReporter(AudioErrorReporter reporter) { reporter_ = std::move(reporter); }

void AudioOutput::reportError(const std::string& message) const {
    if (reporter_) {
        reporter_(message);
        return;
    }
    // A front end that forgot to install a reporter still must not hide the
    // failure.
    std::fprintf(stderr, "Audio Error: %s\n", message.c_str());
    std::fflush(stderr);
}

void AudioOutput::waitUntil(std::chrono::steady_clock::time_point until) { std::this_thread::sleep_until(until); }

void setAudioOutput(AudioOutput* output) { installedOutput = output; }

AudioOutput* audioOutput() { return installedOutput; }
