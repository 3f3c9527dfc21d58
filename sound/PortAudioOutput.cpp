#include "sound/PortAudioOutput.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <portaudio.h>

#include <cmath>
#include <thread>
#include <utility>

#include "sound/VowelPlayer.h"

namespace {

constexpr const char* noDeviceMessage = "No sound devices available";

// Outcomes of an open attempt besides PortAudio's own (negative) codes.
constexpr int noOutputDevice = 1;
constexpr int libraryStartFailed = 2;  // already reported

// Margin after the stream's reported latency before stopping it; stopping
// earlier cuts off the end of the sound.
constexpr std::chrono::milliseconds drainMargin{50};

// Device probing makes ALSA and JACK print pages of diagnostics that mean
// nothing to the user; real failures still come back as PortAudio errors.
void alsaQuiet(const char*, int, const char*, int, const char*, ...) {}
void jackQuiet(const char*) {}

PaStream* asStream(void* stream) { return static_cast<PaStream*>(stream); }

}  // namespace

PortAudioOutput::PortAudioOutput(AudioErrorReporter reporter) : AudioOutput(std::move(reporter)) {}

PortAudioOutput::~PortAudioOutput() {
    if (stream_ != nullptr) {
        Pa_AbortStream(asStream(stream_));
        Pa_CloseStream(asStream(stream_));
        stream_ = nullptr;
    }
    stopLibrary();
}

bool PortAudioOutput::startLibrary() {
    if (libraryStarted_) return true;
    snd_lib_error_set_handler(alsaQuiet);
    jack_set_error_function(jackQuiet);
    jack_set_info_function(jackQuiet);
    const PaError err = Pa_Initialize();
    if (err != paNoError) {
        reportError(Pa_GetErrorText(err));
        return false;
    }
    libraryStarted_ = true;
    return true;
}

// PortAudio lists the devices only when it starts. While sounds play fine it
// stays started, which keeps each play quick; after a failure it is stopped,
// so the next play scans again and finds a device (or sound server) that has
// appeared since.
void PortAudioOutput::stopLibrary() {
    if (!libraryStarted_) return;
    Pa_Terminate();
    libraryStarted_ = false;
}

bool PortAudioOutput::open() {
    if (stream_ != nullptr) close();
    // A device list kept from an earlier sound may be stale (a sound server
    // that has gone away); if opening fails with it, scan once more before
    // reporting, so the message describes the system as it is now.
    const bool listMayBeStale = libraryStarted_;
    PaError err = tryOpen();
    if (err != paNoError && listMayBeStale) {
        stopLibrary();
        err = tryOpen();
    }
    if (err == paNoError) return true;
    if (err != libraryStartFailed) reportError(err == noOutputDevice ? noDeviceMessage : Pa_GetErrorText(err));
    stopLibrary();
    return false;
}

// Starts PortAudio if needed and opens and starts the default output stream.
// Returns noOutputDevice when the system offers no output at all.
int PortAudioOutput::tryOpen() {
    if (!startLibrary()) return libraryStartFailed;
    if (Pa_GetDeviceCount() <= 0 || Pa_GetDefaultOutputDevice() == paNoDevice) return noOutputDevice;
    PaStream* stream = nullptr;
    PaError err = Pa_OpenDefaultStream(&stream, 0, 1, paInt16, sampleRate, paFramesPerBufferUnspecified,
                                       nullptr, nullptr);
    if (err != paNoError) return err;
    err = Pa_StartStream(stream);
    if (err != paNoError) {
        Pa_CloseStream(stream);
        return err;
    }
    stream_ = stream;
    lastWriteDone_ = std::chrono::steady_clock::now();
    return paNoError;
}

void PortAudioOutput::write(const std::int16_t* samples, std::size_t count) {
    if (stream_ == nullptr || count == 0) return;
    // An underflow is only a warning and a lost server shows up as a host
    // error; either way the caller goes on as if the sound had been heard.
    Pa_WriteStream(asStream(stream_), samples, static_cast<unsigned long>(count));
    lastWriteDone_ = std::chrono::steady_clock::now();
}

void PortAudioOutput::close() {
    if (stream_ == nullptr) return;
    PaStream* stream = asStream(stream_);
    stream_ = nullptr;
    // The blocking write returns while the last stretch is still queued;
    // let it reach the speaker before stopping.
    const PaStreamInfo* info = Pa_GetStreamInfo(stream);
    if (info != nullptr && std::isfinite(info->outputLatency) && info->outputLatency > 0.0 &&
        info->outputLatency < 10.0) {
        const auto latency = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(info->outputLatency));
        std::this_thread::sleep_until(lastWriteDone_ + latency + drainMargin);
    }
    Pa_StopStream(stream);
    Pa_CloseStream(stream);
}
