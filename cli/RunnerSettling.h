#pragma once

#include <string>

struct VowelSystemMeasurement;

// Whether a run has settled: every `every` games the runner measures the
// vowel system, and the system has settled once it stayed the same, its
// size and the symbols of its categories, over the last `window`
// measurements. With `stop`, a step ends after the measurement that finds it
// settled.
class Settling {
public:
    void start(long long every, int window, bool stop);
    void stop() { *this = Settling(); }
    bool isOn() const { return on; }
    bool stopsSteps() const { return on && stopWhenSettled; }

    // After every game: true when a measurement is due now.
    bool due();
    void observe(const VowelSystemMeasurement& m);
    bool settled() const { return on && streak >= window; }

    // How the last step ended: by the settled system, or with its games.
    void stepEnded(bool bySettling) { lastEnd = bySettling ? "settled" : "games"; }

    // The columns `measure` adds while settling is followed.
    static std::string header();
    std::string row() const;
    std::string text() const;

private:
    bool on = false;
    bool stopWhenSettled = false;
    long long every = 1;
    int window = 1;
    long long since = 0;
    std::string lastSystem;
    int streak = 0;
    long long streakStart = -1;
    std::string lastEnd;
};
