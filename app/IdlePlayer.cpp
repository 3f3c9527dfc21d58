#include "app/IdlePlayer.h"

#include <QApplication>

namespace {

// While a modal window or a menu is open the idle passes wait; this is how
// often the loop looks whether it may go on.
constexpr int pausedPollMs = 50;

}  // namespace

IdlePlayer::IdlePlayer(std::function<int()> pass, std::function<bool()> wanted)
    : pass(std::move(pass)), wanted(std::move(wanted))
{
    timer.setInterval(0);
    connect(&timer, &QTimer::timeout, this, &IdlePlayer::tick);
}

IdlePlayer::~IdlePlayer()
{
    timer.stop();
}

void IdlePlayer::update()
{
    // With nothing to play the loop stops and the program waits for input.
    const bool play = wanted();
    if (play && !timer.isActive())
        timer.start(0);
    else if (!play)
        timer.stop();
}

void IdlePlayer::wake()
{
    if (timer.isActive() && timer.interval() > 0 && !inPass)
        timer.start(0);
}

void IdlePlayer::tick()
{
    // A modal dialog's or a menu's own event loop also runs this timer: the
    // games wait until it is closed, and a pass never runs inside another.
    if (inPass)
        return;
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        timer.setInterval(pausedPollMs);
        ++waiting;
        return;
    }
    waiting = 0;
    inPass = true;
    const int wait = pass();
    inPass = false;
    timer.setInterval(wait > 0 ? wait : 0);
    update();
}
