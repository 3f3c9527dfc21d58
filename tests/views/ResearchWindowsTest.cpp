// The windows a researcher follows a run in (history, vowel system) and the
// export of plots and tables.
#include <QApplication>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "document/MeasureTable.h"
#include "model/Simulation.h"
#include "model/VowelSymbol.h"
#include "views/ChildFrm.h"
#include "views/Export.h"
#include "views/HistoryView.h"
#include "views/Nolvaview.h"
#include "views/VowelSystemView.h"
#include "tests/support/StoppedClock.h"
#include "ViewTestSupport.h"

namespace {

// Adds games to those already played: calls with 10 and then 400000 leave the document at 400010.
// The cycle count and the muted sound stay set afterwards.
void playGames(CVornixDoc& doc, int games)
{
    doc.soundOn = 0;
    doc.simulation().params.numberOfCycles = games;
    doc.OnGamesMultiple();
}

// A file that cannot be opened gives the same empty result as an empty one.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

TEST(VowelSystemWindow, ShowsEveryCategoryInTheTableAndThePlot)
{
    Simulation sim;
    sim.params = Parameters{};
    sim.random.setState(3);
    CVornixDoc doc{sim};
    doc.OnNewDocument();
    playGames(doc, 3000);
    CVowelSystemView window(&doc);
    const VowelSystemMeasurement& m = window.measurement();
    ASSERT_FALSE(m.categories.empty());
    // The loop indexes the categories by table row, so a differing count has to stop the test
    // here.
    ASSERT_EQ(window.table()->rowCount(), static_cast<int>(m.categories.size()));
    for (int row = 0; row < window.table()->rowCount(); ++row) {
        const VowelCategory& c = m.categories[static_cast<std::size_t>(row)];
        const char32_t symbol = vowelSymbolUnicode(c.symbol);
        EXPECT_EQ(window.table()->item(row, 0)->text(), QString::fromUcs4(&symbol, 1)) << row;
        EXPECT_EQ(window.table()->item(row, 1)->text(), QString::number(c.f1Bark, 'f', 2)) << row;
        EXPECT_EQ(window.table()->item(row, 2)->text(), QString::number(c.f2PrimeBark, 'f', 2)) << row;
    }
    // One symbol per category in the plot, centred on the category's mean.
    std::vector<TextRecord> texts;
    QImage image = lometricImage();
    {
        QPainter painter(&image);
        PaintSurface surface(painter);
        surface.recordTextTo(&texts);
        window.plot()->OnDraw(surface);
    }
    // A category's symbol is told from the plot's other texts by its alignment and transparent
    // background together; each match adds 1.
    int symbols = 0;
    for (const TextRecord& t : texts)
        symbols += t.align == TextAlign::CentreTop && t.background == BackgroundMode::Transparent;
    EXPECT_EQ(symbols, static_cast<int>(m.categories.size()));

    const std::string table = window.tsv();
    EXPECT_EQ(table.substr(0, table.find('\n')), categoryHeader());
    // The header and each row end in a newline, so 5 categories would give 6.
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), static_cast<long>(m.categories.size()) + 1);

    // It follows the document: a new document has no vowels yet.
    doc.OnNewDocument();
    window.refresh();
    EXPECT_EQ(window.table()->rowCount(), 0);
}

TEST(HistoryWindow, FollowsABatchWhileItRuns)
{
    Simulation sim;
    sim.params = Parameters{};
    sim.random.setState(3);
    CVornixDoc doc{sim};
    doc.OnNewDocument();
    // This has to come before the batch: it replaces the history and takes the point at game 0,
    // the single sample expected below.
    keepHistoryOnAStoppedClock(doc);
    CHistoryView window(&doc);
    ASSERT_EQ(window.history().samples().size(), 1u);
    std::size_t duringBatch = 0;
    long long newestDuringBatch = -1;
    long long intervalDuringBatch = 0;
    // Runs inside playGames, so it copies the figures out while the batch is under way. If
    // progress were never reported at exactly 1500, the count would stay 0 and the check after the
    // batch would fail.
    doc.batchProgress = [&](int done, int) {
        if (done == 1500) {
            duringBatch = window.history().samples().size();
            newestDuringBatch = window.history().samples().back().games;
            intervalDuringBatch = window.history().interval();
        }
    };
    playGames(doc, 3000);
    window.refresh();
    EXPECT_GT(duringBatch, 2u);
    // Halfway through, the history is no more than one interval behind.
    EXPECT_GT(newestDuringBatch, 1500 - intervalDuringBatch);
    const auto& points = window.history().samples();
    EXPECT_EQ(points.back().games, 3000);
    const std::string tsv = window.history().tsv();
    EXPECT_EQ(tsv.substr(0, tsv.find('\n')), measurementHeader());
    EXPECT_EQ(std::count(tsv.begin(), tsv.end(), '\n'), static_cast<long>(points.size()) + 1);
}

TEST(HistoryWindow, LaysOutARunManyTimesLongerThanItsLastRedraw)
{
    Simulation sim;
    sim.params = Parameters{};
    CVornixDoc doc{sim};
    doc.OnNewDocument();
    CHistoryView window(&doc);
    window.resize(600, 400);
    window.show();
    playGames(doc, 10);
    // Fixes the layout for a run of 10 games, the state from which the long run below must
    // recover.
    window.refresh();
    QApplication::processEvents();
    // Laid out with the interval of 10 games, this run would get a tick for
    // every game (and the window would hang making them).
    playGames(doc, 400000);
    window.refresh();
    const auto* games = qobject_cast<QValueAxis*>(window.chartView()->chart()->axes(Qt::Horizontal).front());
    ASSERT_NE(games, nullptr);
    EXPECT_EQ(games->max(), 400010.0);
    // Steps of 50000 or more leave at most eight of them across the 400010 games.
    EXPECT_GE(games->tickInterval(), 50000.0);
}

TEST(VowelPlots, LabelledByCategoryTheyShowTheLastGameOnceItsMeasurementIsDue)
{
    // Measuring 100 agents takes long enough that a repaint right after a
    // game comes before the next measurement is due.
    Simulation sim;
    sim.params = Parameters{};
    CVornixDoc doc{sim};
    doc.OnNewDocument();
    for (int i = 0; i < 80; ++i)
        doc.OnAgentAdd();
    playGames(doc, 2000);
    // The label mode is not tied to one view or document, so it is put back at the end, after the
    // block has destroyed the frame.
    setVowelLabels(VowelLabels::CategoryDots);
    {
        CChildFrame frame(&doc);
        frame.resize(600, 490);
        frame.show();
        // Waiting runs the event loop, which lets the frame repaint and measure. The count is read
        // only once the measurement is up to date, so that the single game accounts for any
        // increase.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !doc.latestMeasurement().outOfDate(doc); }, 10000));
        const long long made = doc.latestMeasurement().count();
        doc.OnGamesSingle();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !doc.latestMeasurement().outOfDate(doc); }, 10000));
        EXPECT_EQ(doc.latestMeasurement().get(doc, LatestMeasurement::Clock::now()).games, 2001);
        // Exactly one new measurement was made for the game: neither the repaints during the wait
        // nor the get above added another.
        EXPECT_EQ(doc.latestMeasurement().count(), made + 1);
    }
    setVowelLabels(VowelLabels::AgentLetter);
}

TEST(Export, PicturesAtTheAskedSizeTablesAsTextAndAFailureKeepsTheOldFile)
{
    Simulation sim;
    QTemporaryDir dir;
    CVornixDoc doc{sim};
    fillPopulation(doc, 6, {{0.2, 0.7, 0.1}, {0.8, 0.3, 0.9}});
    CVornixView view(&doc);
    // The drawing holds the view by reference and is run again for each export, so the view must
    // outlive it.
    const PictureDrawing drawing = plotDrawing([&](PaintSurface& s) { view.OnDraw(s); });
    QString error;

    const QString png = dir.filePath(QStringLiteral("vowels.png"));
    ASSERT_TRUE(exportPicture(png, QSize(1200, 900), drawing, error)) << error.toStdString();
    const QImage image(png);
    EXPECT_EQ(image.size(), QSize(1200, 900));
    // Looks at every third pixel both ways, 400 by 300 samples in all.
    int dark = 0;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            dark += qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(dark, 200);  // the frame, the ticks and the letters, at that size

    const QString svg = dir.filePath(QStringLiteral("vowels.svg"));
    ASSERT_TRUE(exportPicture(svg, QSize(800, 600), drawing, error)) << error.toStdString();
    const QByteArray svgText = fileBytes(svg);
    EXPECT_TRUE(svgText.contains("<svg")) << svgText.left(200).toStdString();
    EXPECT_TRUE(svgText.contains("width=\"800")) << svgText.left(400).toStdString();

    const QString tsv = dir.filePath(QStringLiteral("table.tsv"));
    ASSERT_TRUE(exportText(tsv, "a\tb\n1\t2\n", error));
    EXPECT_EQ(fileBytes(tsv), QByteArray("a\tb\n1\t2\n"));

    // Refused sizes, suffixes and places leave what was there.
    for (const auto& [path, size] : {std::pair{png, QSize(0, 10)}, std::pair{png, QSize(10, 30000)},
                                     std::pair{tsv, QSize(100, 100)}}) {
        const QByteArray before = fileBytes(path);
        // Emptied so that a message found afterwards must come from this call.
        error.clear();
        EXPECT_FALSE(exportPicture(path, size, drawing, error)) << path.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(fileBytes(path), before);
    }
    EXPECT_FALSE(exportText(dir.filePath(QStringLiteral("missing/table.tsv")), "x", error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(Export, APictureOrTableGoesOnlyToARegularFileOrNowhereYet)
{
    Simulation sim;
    QTemporaryDir dir;
    CVornixDoc doc{sim};
    fillPopulation(doc, 6, {{0.2, 0.7, 0.1}});
    CVornixView view(&doc);
    const PictureDrawing drawing = plotDrawing([&](PaintSurface& s) { view.OnDraw(s); });
    const std::string precious = QFile::encodeName(dir.filePath(QStringLiteral("precious"))).toStdString();
    // Each entry creates its obstacle at the given path and returns the path to write, or an empty
    // string if it could not be made. The expected error is that path followed by says.
    const struct {
        const char* name;
        std::function<std::string(const std::string&)> make;  // gives the path to write
        std::string says;
    } places[] = {
        {"a link to a regular file",
         [&](const std::string& p) {
             std::ofstream(precious) << "keep me";
             std::filesystem::create_symlink(precious, p);
             return p;
         },
         ": a symbolic link; no file is written through a link"},
        {"a dangling link",
         [&](const std::string& p) {
             std::filesystem::create_symlink(precious + "-not-yet", p);
             return p;
         },
         ": a dangling symbolic link; no file is written through a link"},
        {"a FIFO", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); return p; }, ": not a regular file"},
        // A node of the null device, where this machine lets the test make one.
        {"a device",
         [](const std::string& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 ? p : std::string(); },
         ": not a regular file"},
        {"a folder",
         [](const std::string& p) {
             std::filesystem::create_directory(p);
             return p;
         },
         ": Is a directory"},
    };
    // The two picture suffixes go through exportPicture and the table through exportText, so both
    // functions meet every obstacle that could be made.
    for (const char* name : {"out.png", "out.svg", "out.tsv"}) {
        for (const auto& place : places) {
            SCOPED_TRACE(std::string(name) + " to " + place.name);
            const std::string target = place.make(QFile::encodeName(dir.filePath(QString::fromLatin1(name))).toStdString());
            if (target.empty())
                continue;
            struct stat before {};
            // lstat describes a link itself, not what it points to, so a link replaced by a
            // regular file would show up in the comparison below.
            ASSERT_EQ(::lstat(target.c_str(), &before), 0);
            const QString path = QFile::decodeName(QByteArray::fromStdString(target));
            QString error;
            const bool written = std::string(name) == "out.tsv" ? exportText(path, "a\n", error)
                                                                : exportPicture(path, QSize(100, 80), drawing, error);
            EXPECT_FALSE(written);
            EXPECT_EQ(error.toStdString(), target + place.says);
            struct stat after {};
            ASSERT_EQ(::lstat(target.c_str(), &after), 0);
            // The same mode and inode mean the obstacle was neither replaced nor recreated under
            // its name.
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_ino, before.st_ino);
            if (std::filesystem::exists(precious)) {
                EXPECT_EQ(fileBytes(QFile::decodeName(QByteArray::fromStdString(precious))), QByteArray("keep me"));
            }
            // Writing through the dangling link would have created this file.
            EXPECT_FALSE(std::filesystem::exists(precious + "-not-yet"));
            // Frees the name for the next obstacle. A link is removed without its target, so the
            // precious file survives until the final listing.
            std::filesystem::remove_all(target);
        }
    }
    // Nothing but what the test made is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("precious")});
}
