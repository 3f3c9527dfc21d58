#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Continuous play in idle time: while it is wanted, one pass runs each time
// the event loop has nothing else to do, so waiting input is handled between
// games. A modal window or an open menu pauses the passes until it closes,
// and a pass never runs inside another.
class IdlePlayer : public QObject {
    Q_OBJECT
public:
    // pass: one idle pass, giving the milliseconds to wait before the next
    // (0: as soon as the loop is idle again); wanted: whether passes should
    // run now.
    IdlePlayer(std::function<int()> pass, std::function<bool()> wanted);
    ~IdlePlayer() override;

    bool active() const { return timer.isActive(); }
    // Passes that found a modal window or a menu open and waited, since the
    // last pass that ran.
    int waitingPasses() const { return waiting; }

public slots:
    // Starts or stops the passes as wanted() says.
    void update();
    // A waiting pass runs at once (the pace changed).
    void wake();

private:
    void tick();

    std::function<int()> pass;
    std::function<bool()> wanted;
    QTimer timer;
    bool inPass = false;
    int waiting = 0;
};
