#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class CVornixDoc;

// Sounds a game as Single does, the speaker's vowel and then the hearer's,
// without holding the window: the vowels are made at once and played in the
// background while the window goes on. A game that ends while the one
// before still sounds stays silent; the window's paced play waits for the
// sound before the next game, so that none does.
//
// The vowels' pitch jitter draws from the simulation's generator, as Single's
// do; here the generator is put back as it was afterwards, so a run that
// sounds its games plays exactly the games of one that does not.
class GameSound {
public:
    GameSound() = default;
    ~GameSound();
    GameSound(const GameSound&) = delete;
    GameSound& operator=(const GameSound&) = delete;

    // The last game of doc, read when the game has ended (before deaths).
    // False when nothing was sounded: no output, still busy, no vowels, or
    // the device could not be opened (which the output has reported).
    bool sound(const CVornixDoc& doc);
    // Waits until the sound playing has ended: before anything else plays.
    void finish();
    bool busy() const { return playing.load(); }

private:
    std::thread worker;
    std::atomic<bool> playing{false};
};

// The two vowels of doc's last game as samples, speaker's first, then the
// hearer's (either may be empty: an agent whose vowel was cleaned up). The
// generator and the pulse countdown are left as they were.
void renderGameVowels(const CVornixDoc& doc, std::vector<std::int16_t>& speaker,
                      std::vector<std::int16_t>& hearer);
