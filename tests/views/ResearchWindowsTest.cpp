// The windows a researcher follows a run in (history, vowel system) and the
// export of plots and tables.
#include <QChartView>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "document/MeasureTable.h"
#include "model/Simulation.h"
#include "model/VowelSymbol.h"
#include "views/Export.h"
#include "views/HistoryView.h"
#include "views/Nolvaview.h"
#include "views/VowelSystemView.h"
#include "ViewTestSupport.h"

namespace {

// Runs batches of games through a document and checks what the history and vowel-system windows
// show, then exports pictures and text and reads the files back. The two window tests give the
// random generator a fixed state, start a new document and let playGames set the batch length and
// run it. The windows hold their own measurement or samples, so they are refreshed before being
// read after a later change. The export test needs no games: it fills a small population and
// reuses one drawing function for each picture.
void playGames(CVornixDoc& doc, int games)
{
    doc.soundOn = 0;
    doc.simulation().params.numberOfCycles = games;
    doc.OnGamesMultiple();
}

QByteArray fileBytes(const QString& path)
{
    // A file that cannot be opened gives the same empty array as an empty file.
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
    // The fixed state makes the batch play out the same way on each run, so the categories found
    // do not vary.
    sim.random.setState(3);
    CVornixDoc doc{sim};
    doc.OnNewDocument();
    playGames(doc, 3000);
    CVowelSystemView window(&doc);
    const VowelSystemMeasurement& m = window.measurement();
    ASSERT_FALSE(m.categories.empty());
    // The loop below takes its indices from the table, so the row count must equal the category
    // count before m.categories is indexed.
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
    int symbols = 0;
    // Each comparison adds 0 or 1. Centre-top alignment on a transparent background is what tells
    // category symbols from the plot's other texts.
    for (const TextRecord& t : texts)
        symbols += t.align == TextAlign::CentreTop && t.background == BackgroundMode::Transparent;
    EXPECT_EQ(symbols, static_cast<int>(m.categories.size()));

    const std::string table = window.tsv();
    EXPECT_EQ(table.substr(0, table.find('\n')), categoryHeader());
    // Every line ends in a newline, the header's included: 5 categories give 6.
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
    CHistoryView window(&doc);
    // The window takes one sample of the new document when it is built, before any game.
    ASSERT_EQ(window.history().samples().size(), 1u);
    std::size_t duringBatch = 0;
    // This runs inside OnGamesMultiple. If no report came at exactly 1500 games, duringBatch would
    // stay 0 and the check after the batch would fail.
    doc.batchProgress = [&](int done, int) {
        if (done == 1500)
            duringBatch = window.history().samples().size();
    };
    playGames(doc, 3000);
    window.refresh();
    EXPECT_GT(duringBatch, 2u);
    const auto& points = window.history().samples();
    EXPECT_EQ(points.back().games, 3000);
    const std::string tsv = window.history().tsv();
    EXPECT_EQ(tsv.substr(0, tsv.find('\n')), measurementHeader());
    EXPECT_EQ(std::count(tsv.begin(), tsv.end(), '\n'), static_cast<long>(points.size()) + 1);
}

TEST(Export, PicturesAtTheAskedSizeTablesAsTextAndAFailureKeepsTheOldFile)
{
    Simulation sim;
    QTemporaryDir dir;
    CVornixDoc doc{sim};
    fillPopulation(doc, 6, {{0.2, 0.7, 0.1}, {0.8, 0.3, 0.9}});
    CVornixView view(&doc);
    // The drawing captures view by reference, so view must live until the last export.
    const PictureDrawing drawing = plotDrawing([&](PaintSurface& s) { view.OnDraw(s); });
    QString error;

    const QString png = dir.filePath(QStringLiteral("vowels.png"));
    ASSERT_TRUE(exportPicture(png, QSize(1200, 900), drawing, error)) << error.toStdString();
    const QImage image(png);
    EXPECT_EQ(image.size(), QSize(1200, 900));
    // Every third pixel in both directions is sampled: 400 by 300 points for this picture.
    int dark = 0;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            dark += qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(dark, 200);  // the frame, the ticks and the letters, at that size

    const QString svg = dir.filePath(QStringLiteral("vowels.svg"));
    ASSERT_TRUE(exportPicture(svg, QSize(800, 600), drawing, error)) << error.toStdString();
    const QByteArray svgText = fileBytes(svg);
    EXPECT_TRUE(svgText.contains("<svg")) << svgText.left(200).toStdString();
    // The closing quote is left out so that a unit may follow the number.
    EXPECT_TRUE(svgText.contains("width=\"800")) << svgText.left(400).toStdString();

    const QString tsv = dir.filePath(QStringLiteral("table.tsv"));
    ASSERT_TRUE(exportText(tsv, "a\tb\n1\t2\n", error));
    EXPECT_EQ(fileBytes(tsv), QByteArray("a\tb\n1\t2\n"));

    // Refused sizes, suffixes and places leave what was there.
    for (const auto& [path, size] : {std::pair{png, QSize(0, 10)}, std::pair{png, QSize(10, 30000)},
                                     std::pair{tsv, QSize(100, 100)}}) {
        const QByteArray before = fileBytes(path);
        // Clearing the text makes sure each refusal writes its own message.
        error.clear();
        EXPECT_FALSE(exportPicture(path, size, drawing, error)) << path.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(fileBytes(path), before);
    }
    EXPECT_FALSE(exportText(dir.filePath(QStringLiteral("missing/table.tsv")), "x", error));
    EXPECT_FALSE(error.isEmpty());
}
