#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Simulation;

// Writes samples as a 16-bit mono PCM WAV file at 11025 samples per second.
// The file is replaced as every file the user names (FileReplacement), so a
// failure leaves any earlier file at path untouched. On failure returns false
// and sets error to a readable reason.
bool writeWavFile(const std::string& path, const std::int16_t* samples, std::size_t count,
                  std::string& error);

// Renders what the Play button of the phoneme information window plays for
// this articulation and writes it to path as a WAV file: a new VowelPlayer,
// the noise-free formants of the vowel, 0.3 s from a start pitch of 120 Hz.
// Like a real play it draws the pulse jitter from sim's generator and
// continues sim's pulse countdown. Returns false and sets error on failure.
bool writeVowelWav(Simulation& sim, const std::string& path, double position, double height, double rounding,
                   std::string& error);
