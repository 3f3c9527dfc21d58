/*
 * Shows a one-line summary of the active document in the status bar, read afresh on a timer. Each
 * tick asks the callback for the document instead of keeping a pointer, so a closed one is not
 * touched again, provided the callback stops returning it.
 */
#include "app/DocumentStatus.h"

#include <QStatusBar>

#include "document/Nolvadoc.h"

namespace {

// Often enough to watch the counts run, far less than a frame.
constexpr int refreshMs = 100;

}  // namespace

// Any negative size is shown as a question mark: 1, 20, -1 and 0.5 give "1 game | 20 agents |
// system size ? | success 0.50 (about the last 10 games)".
QString documentStatusText(long long games, int agents, int systemSize, double averageSuccess)
{
    const QString size = systemSize >= 0 ? QString::number(systemSize) : QStringLiteral("?");
    const QString gamesText = games == 1 ? QObject::tr("1 game") : QObject::tr("%1 games").arg(games);
    const QString agentsText = agents == 1 ? QObject::tr("1 agent") : QObject::tr("%1 agents").arg(agents);
    return QObject::tr("%1 | %2 | system size %3 | success %4 (about the last 10 games)")
        .arg(gamesText, agentsText, size, QString::number(averageSuccess, 'f', 2));
}

DocumentStatus::DocumentStatus(QStatusBar* bar, std::function<CVornixDoc*()> activeDocument)
    : QLabel(bar), activeDocument(std::move(activeDocument))
{
    setObjectName(QStringLiteral("documentStatus"));
    setToolTip(tr("The active document: games played, agents, categories shared by at least half of the "
                  "agents, and the success averaged over the recent games (each game counts a tenth, "
                  "so about the last ten games)"));
    bar->addPermanentWidget(this);
    connect(&ticks, &QTimer::timeout, this, &DocumentStatus::refresh);
    ticks.start(refreshMs);
    // Fills the pane at once instead of leaving it empty until the first tick.
    refresh();
}

void DocumentStatus::refresh()
{
    CVornixDoc* doc = activeDocument ? activeDocument() : nullptr;
    setVisible(doc != nullptr);
    if (!doc)
        return;
    LatestMeasurement& latest = doc->latestMeasurement();
    const VowelSystemMeasurement& m = latest.get(*doc, LatestMeasurement::Clock::now());
    // Asked after get(), so a measurement made by that very call already counts.
    const bool known = latest.count() > 0;
    const QString text = documentStatusText(doc->gamesPlayed, doc->population().getCount(),
                                            known ? m.systemSize : -1, doc->averageSuccess);
    // Most ticks on an idle document change nothing, and this spares the label a new layout and
    // repaint.
    if (text != this->text())
        setText(text);
}
