#include "document/GameHistory.h"

#include <algorithm>
#include <utility>

#include "document/MeasureTable.h"
#include "document/Nolvadoc.h"

GameHistory::GameHistory(std::size_t maxSamples, double timeShare, Clock clock)
    : maxSamples(maxSamples < 2 ? 2 : maxSamples), timeShare(timeShare), clock(std::move(clock)),
      lastGame(this->clock())
{
}

void GameHistory::gamePlayed(const CVornixDoc& doc)
{
    // The share is of the time spent playing: a pause between games (the
    // document waiting to be played, a slow pace) adds no more than a game's
    // usual gap, so the games after it are not measured one by one.
    const auto now = clock();
    playing += std::min<std::chrono::steady_clock::duration>(now - lastGame, idleGap);
    lastGame = now;
    // A new or reopened document counts its games from 0 again.
    if (!points.empty() && doc.gamesPlayed < points.back().games)
        points.clear();
    if (!points.empty() && doc.gamesPlayed - points.back().games < every)
        return;
    if (!points.empty() && measuring.count() > timeShare * static_cast<double>(playing.count()))
        return;
    sample(doc);
}

void GameHistory::sample(const CVornixDoc& doc)
{
    if (!points.empty() && doc.gamesPlayed < points.back().games)
        points.clear();
    const auto before = clock();
    VowelSystemMeasurement m = doc.measure();
    m.categories.clear();
    m.categories.shrink_to_fit();
    measuring += clock() - before;
    if (!points.empty() && points.back().games == m.games)
        points.back() = std::move(m);
    else
        points.push_back(std::move(m));
    if (points.size() > maxSamples)
        thin();
    shareSincePrevious(points.size() - 1);
}

void GameHistory::shareSincePrevious(std::size_t i)
{
    // Each point's share covers the games since the point before it, which
    // the document's count of successes gives exactly, however the points
    // were thinned.
    SuccessWindow window;
    if (i > 0)
        window = {points[i].games - points[i - 1].games, points[i].gamesWon - points[i - 1].gamesWon};
    else
        window.known = false;
    points[i].successShare = window.share();
}

void GameHistory::thin()
{
    // Keep every other point from the first, and always the newest.
    std::vector<VowelSystemMeasurement> kept;
    kept.reserve(points.size() / 2 + 1);
    for (std::size_t i = 0; i < points.size(); i += 2)
        kept.push_back(std::move(points[i]));
    if (points.size() % 2 == 0)
        kept.push_back(std::move(points.back()));
    points = std::move(kept);
    every *= 2;
    for (std::size_t i = 0; i < points.size(); ++i)
        shareSincePrevious(i);
}

std::string GameHistory::tsv() const
{
    std::string text = measurementHeader() + '\n';
    for (const VowelSystemMeasurement& m : points)
        text += measurementRow(m) + '\n';
    return text;
}
