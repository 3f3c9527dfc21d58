/*
 * Holds play to a chosen number of games a second and provides the controls for choosing it. Pacer
 * compares the games counted since an anchor time with the games due by then, and RateMeter
 * measures the speed reached when play is unpaced. PaceControl owns one of each: slider, menu
 * presets, shortcuts and stored settings all go through setPosition, which sets the pacer's rate,
 * brings slider and figure into step and emits changed.
 */
#include "app/Pace.h"

#include "app/Icons.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QSettings>
#include <QSlider>
#include <QToolBar>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Behind by more than this share of a second's games (and at least two), the
// pacer starts afresh rather than play the missed games in a rush.
constexpr double allowedBacklogSeconds = 0.2;

// The slider position is stored, not the rate, so changing stepsPerDecade or fastestPosition would
// give settings already written another meaning.
const char* const speedKey = "Pace/position";
const char* const soundKey = "Pace/soundEachGame";

QString rateText(double gamesPerSecond)
{
    const QLocale c = QLocale::c();
    if (gamesPerSecond < 10.0) {
        // 1, 1.2, 3.2: one decimal where there is one.
        QString text = QString::number(gamesPerSecond, 'f', 1);
        // 9.96 is formatted as 10.0 and shown as 10, so both branches join without a jump.
        if (text.endsWith(QLatin1String(".0")))
            text.chop(2);
        return text;
    }
    // Large figures rounded to two significant digits, as a person reads them.
    const double magnitude = std::pow(10.0, std::floor(std::log10(gamesPerSecond)) - 1.0);
    // 1234 has the magnitude 100, so 12.34 rounds to 12 and the result is 1200.
    const double rounded = std::round(gamesPerSecond / magnitude) * magnitude;
    QString digits = QString::number(static_cast<qlonglong>(rounded));
    // Runs from the right so that an insertion does not shift the places still to come: 12000 gets
    // its space at index 2, and three digits get none.
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QChar(0x2009));  // thin space between thousands
    return digits;
}

}  // namespace

// NaN, infinity, zero and negative rates all become 0, the unpaced value. Clearing started makes
// the next mayPlay take a new anchor, so games counted at the old rate do not weigh on the new
// one.
void Pacer::setRate(double rate)
{
    gamesPerSecond = std::isfinite(rate) && rate > 0.0 ? rate : 0.0;
    started = false;
}

// Not a plain query: a true result has already counted the game, so call it once for each game to
// be played. The first call after setRate is always true. At 4 games a second the next game is due
// 250 ms after the anchor.
bool Pacer::mayPlay(Clock::time_point now)
{
    if (!paced())
        return true;
    if (!started) {
        started = true;
        anchor = now;
        counted = 0;
    }
    const double elapsed = std::chrono::duration<double>(now - anchor).count();
    const double dueGames = elapsed * gamesPerSecond;
    // The limit is 2 games at 4 a second and 20 at 100 a second. After the new anchor the code
    // goes on to the count below, so the late game is still played, as the first of the new
    // series.
    if (dueGames - static_cast<double>(counted) > std::max(2.0, allowedBacklogSeconds * gamesPerSecond)) {
        anchor = now;
        counted = 0;
    } else if (static_cast<double>(counted) > dueGames) {
        return false;
    }
    ++counted;
    return true;
}

// Changes nothing, so it may be asked at any time. The unpaced case has to leave first, because
// the rate is a divisor below. With 3 games counted at 4 a second, the next is due 750 ms after
// the anchor.
Pacer::Clock::duration Pacer::untilNext(Clock::time_point now) const
{
    if (!paced() || !started)
        return Clock::duration::zero();
    const auto due = anchor + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(static_cast<double>(counted) / gamesPerSecond));
    return due > now ? due - now : Clock::duration::zero();
}

// The -1 in gamesAtStart makes the next gamesPlayed only record a starting point; the negative
// rate tells showFigure that there is no measurement.
void RateMeter::reset()
{
    gamesAtStart = -1;
    measured = -1.0;
}

void RateMeter::gamesPlayed(std::int64_t total, Pacer::Clock::time_point now)
{
    // A total below the starting one means the count has begun again, so a difference would be
    // negative. The last measurement stays until a new one is ready.
    if (gamesAtStart < 0 || total < gamesAtStart) {
        gamesAtStart = total;
        since = now;
        return;
    }
    const double seconds = std::chrono::duration<double>(now - since).count();
    // Shorter spans leave the start where it is, so the span grows until it is long enough. 600
    // games in 0.6 seconds then give 1000 a second.
    if (seconds < 0.5)
        return;
    measured = static_cast<double>(total - gamesAtStart) / seconds;
    gamesAtStart = total;
    since = now;
}

// Positions outside the range are accepted: from fastestPosition up the result is 0, which Pacer
// takes as unpaced, and from 0 down it is 1.
double PaceControl::rateAt(int position)
{
    if (position >= fastestPosition)
        return 0.0;
    if (position <= 0)
        return 1.0;
    // Rounded to a figure a person would set: 1, 1.2, 1.5, 1.8, 2.2 ...
    const double exact = std::pow(10.0, static_cast<double>(position) / stepsPerDecade);
    const double magnitude = std::pow(10.0, std::floor(std::log10(exact)) - 1.0);
    // Two significant digits are kept: position 30 gives 316.2, with magnitude 10, and so 320.
    return std::round(exact / magnitude) * magnitude;
}

int PaceControl::positionOf(double gamesPerSecond)
{
    // Written as a negation so that NaN is caught too.
    if (!(gamesPerSecond > 0.0) || !std::isfinite(gamesPerSecond))
        return fastestPosition;
    const double p = std::round(std::log10(gamesPerSecond) * stepsPerDecade);
    // The upper limit stops one short of fastestPosition, so a finite rate never turns into
    // unpaced play. The result is the nearest step: 3.0 gives 5.73, so position 6, whose rate is
    // 3.2.
    return static_cast<int>(std::clamp(p, 0.0, static_cast<double>(fastestPosition - 1)));
}

PaceControl::PaceControl(QWidget* owner) : QObject(owner)
{
    // One action serves both toolbar and menu, which keeps their check marks the same.
    soundToggle = new QAction(tr("Sound Each &Game"), owner);
    soundToggle->setCheckable(true);
    soundToggle->setStatusTip(
        tr("At a slow pace (%1 games a second or fewer), sound each game: the speaker's vowel, then "
           "the hearer's")
            .arg(soundingRate));
    soundToggle->setToolTip(tr("Sound each game at a slow pace"));
    soundToggle->setIcon(soundIcon());
    soundToggle->setIconVisibleInMenu(false);
    connect(soundToggle, &QAction::toggled, this, [this](bool on) {
        sound = on;
        emit changed();
    });
    pace.setRate(rateAt(pos));
}

void PaceControl::addToToolBar(QToolBar* toolBar)
{
    auto* box = new QWidget(toolBar);
    box->setObjectName(QStringLiteral("speedControl"));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->setSpacing(6);
    auto* title = new QLabel(tr("Speed"), box);
    speedSlider = new QSlider(Qt::Horizontal, box);
    speedSlider->setObjectName(QStringLiteral("speedSlider"));
    speedSlider->setRange(0, fastestPosition);
    speedSlider->setPageStep(stepsPerDecade);
    speedSlider->setFixedWidth(160);
    // Set before valueChanged is connected, so building the toolbar does not call setPosition or
    // emit changed.
    speedSlider->setValue(pos);
    speedSlider->setToolTip(tr("Games a second, from one to as fast as it goes (a log scale)"));
    figure = new QLabel(box);
    figure->setObjectName(QStringLiteral("speedFigure"));
    // Wide enough for the longest figure, so the toolbar does not jump.
    figure->setMinimumWidth(figure->fontMetrics().horizontalAdvance(QStringLiteral("fastest (99 999 games/s)")));
    layout->addWidget(title);
    layout->addWidget(speedSlider);
    layout->addWidget(figure);
    QAction* speed = toolBar->addWidget(box);
    speed->setToolTip(tr("Speed"));
    toolBar->addAction(soundToggle);
    toolBar->addSeparator();
    connect(speedSlider, &QSlider::valueChanged, this, &PaceControl::setPosition);
    showFigure();
}

void PaceControl::addToMenu(QMenu* games)
{
    games->addSeparator();
    speedMenu = games->addMenu(tr("S&peed"));
    speedMenu->menuAction()->setStatusTip(tr("How many games a second continuous play and Multiple play"));
    auto* group = new QActionGroup(speedMenu);
    const struct {
        int position;
        const char* text;
    } entries[] = {
        {0, "&1 game a second"},        {positionOf(3.0), "&3 games a second"},
        {positionOf(10.0), "1&0 games a second"}, {positionOf(100.0), "100 games a second"},
        {positionOf(1000.0), "1000 games a second"}, {fastestPosition, "As &fast as it goes"},
    };
    for (const auto& e : entries) {
        QAction* a = speedMenu->addAction(tr(e.text));
        a->setCheckable(true);
        a->setData(e.position);
        group->addAction(a);
        presets.push_back(a);
        // Connected to triggered, which setChecked does not emit, so the check marks set by
        // showFigure do not change the speed.
        connect(a, &QAction::triggered, this, [this, p = e.position] { setPosition(p); });
    }
    speedMenu->addSeparator();
    QAction* slower = speedMenu->addAction(tr("&Slower\tCtrl+,"));
    QAction* faster = speedMenu->addAction(tr("F&aster\tCtrl+."));
    slower->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    faster->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period));
    // With the actions on the owner too, their shortcuts do not depend on the menu alone.
    if (auto* owner = qobject_cast<QWidget*>(parent())) {
        owner->addAction(slower);
        owner->addAction(faster);
    }
    // A quarter of a decade is 3 positions, a factor of about 1.8.
    connect(slower, &QAction::triggered, this, [this] { setPosition(std::max(0, pos - stepsPerDecade / 4)); });
    connect(faster, &QAction::triggered, this,
            [this] { setPosition(std::min(fastestPosition, pos + stepsPerDecade / 4)); });
    games->addAction(soundToggle);
    showFigure();
}

void PaceControl::setPosition(int position)
{
    position = std::clamp(position, 0, fastestPosition);
    // Choosing the current position again leaves the pacer's count and the measurement alone,
    // though changed is still emitted.
    if (position != pos) {
        pos = position;
        pace.setRate(rateAt(pos));
        meter.reset();
    }
    // setValue comes back here through valueChanged. pos is already set, so that inner call finds
    // nothing to move and the recursion ends; changed is then emitted by both calls.
    if (speedSlider && speedSlider->value() != pos)
        speedSlider->setValue(pos);
    showFigure();
    emit changed();
}

void PaceControl::setSoundSwitch(bool on)
{
    // If this alters the check mark, the toggled handler sets sound and emits changed; otherwise
    // nothing is emitted.
    soundToggle->setChecked(on);
    sound = on;
}

bool PaceControl::soundsGames() const
{
    // The paced test is needed because the unpaced rate is 0 and would pass the comparison.
    return sound && pace.paced() && pace.rate() <= soundingRate;
}

void PaceControl::read(QSettings& settings)
{
    bool ok = false;
    const int stored = settings.value(QLatin1String(speedKey), fastestPosition).toInt(&ok);
    // A value that is not a number gives the fastest position; a number out of range is clamped by
    // setPosition.
    setPosition(ok ? stored : fastestPosition);
    setSoundSwitch(settings.value(QLatin1String(soundKey), false).toBool());
}

void PaceControl::write(QSettings& settings) const
{
    settings.setValue(QLatin1String(speedKey), pos);
    settings.setValue(QLatin1String(soundKey), sound);
}

void PaceControl::playing(std::int64_t totalGames)
{
    const double before = meter.rate();
    meter.gamesPlayed(totalGames, Pacer::Clock::now());
    // The label is rewritten only when a new measurement has come in, not on each call. A paced
    // figure shows the chosen rate, which play does not alter.
    if (meter.rate() != before && !pace.paced())
        showFigure();
}

void PaceControl::stopped()
{
    meter.reset();
    showFigure();
}

// Works with only the menu or only the toolbar built, so addToMenu and addToToolBar may be called
// in either order.
void PaceControl::showFigure()
{
    for (QAction* a : presets)
        a->setChecked(a->data().toInt() == pos);
    if (!figure)
        return;
    if (pace.paced()) {
        const double r = pace.rate();
        // The exact comparison holds because rateAt returns the literal 1.0 for position 0.
        figure->setText(r == 1.0 ? tr("1 game/s") : tr("%1 games/s").arg(rateText(r)));
    } else if (meter.rate() > 0.0) {
        figure->setText(tr("fastest (%1 games/s)").arg(rateText(meter.rate())));
    } else {
        figure->setText(tr("fastest"));
    }
}
