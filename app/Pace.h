#pragma once

#include <QObject>

#include <chrono>
#include <cstdint>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QSettings;
class QSlider;
class QToolBar;
class QWidget;

// When the next game may be played, to hold a pace of so many games a
// second. Only the timing is decided here: every game is played exactly as it
// would be unpaced. A pacer that falls behind (a slow machine, a modal window,
// a pause) starts counting afresh instead of rushing to catch up.
class Pacer {
public:
    using Clock = std::chrono::steady_clock;

    // Games a second; zero or less, or infinity, means as fast as it goes.
    void setRate(double gamesPerSecond);
    double rate() const { return gamesPerSecond; }
    bool paced() const { return gamesPerSecond > 0.0; }

    // True when a game is due at `now`; the game then counts as played.
    bool mayPlay(Clock::time_point now);
    // Time until the next game is due (zero when one is due now).
    Clock::duration untilNext(Clock::time_point now) const;

private:
    double gamesPerSecond = 0.0;
    Clock::time_point anchor{};
    std::int64_t counted = 0;
    bool started = false;
};

// Measures the games a second actually played, over the last second or so.
class RateMeter {
public:
    void gamesPlayed(std::int64_t total, Pacer::Clock::time_point now);
    // Games a second; negative until there is a measurement.
    double rate() const { return measured; }
    void reset();

private:
    Pacer::Clock::time_point since{};
    std::int64_t gamesAtStart = -1;
    double measured = -1.0;
};

// The speed control: a slider in the toolbar and Games > Speed, from one game
// a second to as fast as it goes on a log scale, the figure beside it, and the
// Sound Each Game switch for slow paces. Both are kept in the settings.
class PaceControl : public QObject {
    Q_OBJECT
public:
    // Slider positions 0..fastestPosition; the last one is unpaced. Twelve
    // steps make a factor of ten.
    static constexpr int fastestPosition = 60;
    static constexpr int stepsPerDecade = 12;
    // Paces at or below these show the game just played, and sound it.
    static constexpr double markingRate = 20.0;
    static constexpr double soundingRate = 4.0;

    static double rateAt(int position);
    static int positionOf(double gamesPerSecond);

    explicit PaceControl(QWidget* owner);

    // The slider, its figure, and the sound switch go onto the toolbar; the
    // Speed submenu and the switch into the Games menu.
    void addToToolBar(QToolBar* toolBar);
    void addToMenu(QMenu* games);

    void read(QSettings& settings);
    void write(QSettings& settings) const;

    Pacer& pacer() { return pace; }
    double rate() const { return pace.rate(); }
    void setPosition(int position);
    int position() const { return pos; }
    // The game just played is shown (and, with the switch on, sounded).
    bool marksGames() const { return pace.paced() && pace.rate() <= markingRate; }
    bool soundsGames() const;
    bool soundSwitch() const { return sound; }
    void setSoundSwitch(bool on);
    QSlider* slider() const { return speedSlider; }
    QAction* soundAction() const { return soundToggle; }

    // Play has gone on (games counted so far by the playing document).
    void playing(std::int64_t totalGames);
    void stopped();

signals:
    void changed();

private:
    void showFigure();

    Pacer pace;
    RateMeter meter;
    int pos = fastestPosition;
    bool sound = false;
    QSlider* speedSlider = nullptr;
    QLabel* figure = nullptr;
    QAction* soundToggle = nullptr;
    QMenu* speedMenu = nullptr;
    std::vector<QAction*> presets;
};
