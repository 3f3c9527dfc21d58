// Films: every frame drawn offscreen reaches the file at the asked size (read
// back with ffprobe), a GIF as well as an MP4, and a film that cannot be made
// says why and leaves an earlier file of that name alone.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

#include "model/Simulation.h"

#include "document/FilmSnapshots.h"
#include "document/Nolvadoc.h"
#include "model/Parameters.h"
#include "model/Random.h"
#include "views/FilmRenderer.h"

namespace {

// "codec,width,height,frames" of a film's video stream.
QString probe(const QString& path)
{
    QProcess p;
    // Counting frames makes ffprobe decode the stream, so the last figure is what the file really
    // holds and not what its header claims. The csv form without section names gives one line such
    // as h264,320,240,7.
    p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                                       QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                                       QStringLiteral("-show_entries"),
                                       QStringLiteral("stream=codec_name,width,height,nb_read_frames"),
                                       QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Holds seven snapshots of one seeded run: the new document first, then one after each of six
// calls of OnGamesMultiple with numberOfCycles at 300. The frames are drawn from these snapshots,
// not from the live document.
class Film : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping returns from SetUp at once and keeps the test body from running, so no games
        // are played when the tools are missing.
        if (FilmEncoder::ffmpegProgram().isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
            GTEST_SKIP() << "ffmpeg and ffprobe are needed (the ffmpeg package)";
        // Seeded before the new document is made, so that whatever it draws is repeatable too.
        sim.random.setState(2);
        doc.OnNewDocument();
        for (int k = 0; k < frames; ++k) {
            if (k > 0) {
                sim.params.numberOfCycles = 300;
                doc.OnGamesMultiple();
            }
            snapshots.push_back(takeFilmSnapshot(doc));
        }
    }

    // Encodes the snapshots in order and stops at the first step that fails, with the reason in
    // error. An early return destroys the encoder without finish() having been called.
    bool write(const QString& path, const FilmOptions& options, QString& error)
    {
        FilmEncoder encoder;
        if (!encoder.start(path, options, error))
            return false;
        for (const FilmSnapshot& s : snapshots)
            if (!encoder.addFrame(drawFilmFrame(s, options), error))
                return false;
        return encoder.finish(error);
    }

    static constexpr int frames = 7;
    // doc is built on sim, so sim has to be declared first: members are made in this order and
    // destroyed in reverse.
    Simulation sim;
    CVornixDoc doc{sim};
    std::vector<FilmSnapshot> snapshots;
    QTemporaryDir dir;
};

TEST_F(Film, HasEveryFrameAtTheAskedSizeAsMp4AndGif)
{
    // The first name has spaces, quotes and $(x), which a shell would split or expand; the probe
    // then looks for the film under exactly that name.
    const struct {
        const char* name;
        QSize size;
        FilmLayout layout;
        const char* codec;
    } cases[] = {
        {"run -1 'a' $(x).mp4", QSize(320, 240), FilmLayout::Halves, "h264"},
        {"whole.mp4", QSize(640, 360), FilmLayout::Whole, "h264"},
        {"lecture.gif", QSize(200, 120), FilmLayout::Halves, "gif"},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        FilmOptions options;
        options.size = c.size;
        options.layout = c.layout;
        QString error;
        ASSERT_TRUE(write(path, options, error)) << error.toStdString();
        EXPECT_EQ(probe(path), QStringLiteral("%1,%2,%3,%4")
                                   .arg(QString::fromLatin1(c.codec))
                                   .arg(c.size.width())
                                   .arg(c.size.height())
                                   .arg(frames))
            << c.name;
        // Temporary files are commonly made readable by their owner only; a film that kept such
        // rights would fail here.
        EXPECT_TRUE(QFile::permissions(path) & QFile::ReadOther) << c.name;
    }
    // Nothing but the films is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST_F(Film, AFrameShowsTheVowelsAndTheGameCount)
{
    FilmOptions options;
    options.size = QSize(320, 180);
    const QImage first = drawFilmFrame(snapshots.front(), options);
    const QImage last = drawFilmFrame(snapshots.back(), options);
    EXPECT_EQ(first.size(), options.size);
    // The vowels (none at the start) and the figures in the corner differ.
    EXPECT_NE(first, last);
    // Drawing the same snapshot again gives the same image, so the difference above comes from the
    // snapshots and not from the drawing.
    EXPECT_EQ(first, drawFilmFrame(snapshots.front(), options));
}

// Before the first game there is no success to show.
TEST_F(Film, TheCornerShowsNoSuccessBeforeTheFirstGame)
{
    EXPECT_EQ(filmCaption(snapshots.front()), QStringLiteral("Game 0    System size 0    Success \u2013"));
    const QString later = filmCaption(snapshots.back());
    EXPECT_TRUE(later.startsWith(QStringLiteral("Game 1\u2009800    System size "))) << later.toStdString();
    EXPECT_FALSE(later.endsWith(QStringLiteral("\u2013"))) << later.toStdString();
    EXPECT_EQ(later.right(4), QString::number(snapshots.back().averageSuccess, 'f', 2));
}

// The axes fit every vowel of the whole film, with room for its dot, and
// are the window's plane (widened to the synthesiser's back edge) while the
// vowels lie inside it.
TEST(FilmSpaceFit, EveryVowelLiesInsideTheAxes)
{
    const struct {
        const char* what;
        std::vector<float> f2, f1;
    } cases[] = {
        {"inside", {12.0f, 8.0f}, {3.0f, 7.0f}},
        {"a /u/ cluster at the back edge", {7.6f, 7.9f, 7.2f}, {2.4f, 2.5f, 2.3f}},
        {"past every edge", {17.9f, 6.1f}, {0.6f, 8.6f}},
        {"undefined percepts are left out", {NAN, 12.0f}, {3.0f, INFINITY}},
    };
    for (const auto& c : cases) {
        FilmSnapshot early, late;
        early.firstVowel = {0, 1};
        early.f2Prime = {c.f2.front()};
        early.f1 = {c.f1.front()};
        late.firstVowel = {0, static_cast<std::uint32_t>(c.f2.size())};
        late.f2Prime = c.f2;
        late.f1 = c.f1;
        const FilmSpace space = fittedFilmSpace({early, late});
        const FilmSpace window;
        EXPECT_GE(space.f2Front, window.f2Front) << c.what;
        EXPECT_LE(space.f2Back, window.f2Back) << c.what;
        EXPECT_LE(space.f1High, window.f1High) << c.what;
        EXPECT_GE(space.f1Low, window.f1Low) << c.what;
        for (std::size_t k = 0; k < c.f2.size(); ++k)
            if (std::isfinite(c.f2[k]) && std::isfinite(c.f1[k])) {
                EXPECT_GT(space.f2Front - c.f2[k], 0.2) << c.what;
                EXPECT_GT(c.f2[k] - space.f2Back, 0.2) << c.what;
                EXPECT_GT(c.f1[k] - space.f1High, 0.2) << c.what;
                EXPECT_GT(space.f1Low - c.f1[k], 0.2) << c.what;
            }
    }
    EXPECT_EQ(fittedFilmSpace({}), FilmSpace{});
}

// Where a colour lies in a frame: the mean place of the pixels close to it.
QPointF whereColour(const QImage& image, QRect within, QColor colour, int& count)
{
    double x = 0, y = 0;
    count = 0;
    for (int row = within.top(); row <= within.bottom(); ++row)
        for (int col = within.left(); col <= within.right(); ++col) {
            const QColor c = image.pixelColor(col, row);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) < 40) {
                x += col;
                y += row;
                ++count;
            }
        }
    return count ? QPointF(x / count, y / count) : QPointF();
}

// The halves stand as in the window: the second half's pane above the
// first's at the right, the key to the agents' colours at the left.
TEST(FilmLayoutPlaces, TheHalvesAndTheKeyStandWhereTheWindowHasThem)
{
    // Agent 0 (first half) and agent 1 (second half), one vowel each at
    // the same place.
    FilmSnapshot s;
    s.firstVowel = {0, 1, 2};
    s.f2Prime = {12.0f, 12.0f};
    s.f1 = {4.0f, 4.0f};
    FilmOptions o;
    o.size = QSize(1920, 1080);
    const QImage frame = drawFilmFrame(s, o);
    const QRect left(0, 0, 440, 1080), right(480, 0, 1440, 1080);
    // The colours as the film draws a dot on white.
    QImage probe(1, 1, QImage::Format_RGB888);
    const auto drawn = [&](std::size_t agent, float alpha = 0.85f) {
        const double hue = std::fmod(static_cast<double>(agent) * 0.6180339887498949, 1.0);
        const QColor c = QColor::fromHsvF(static_cast<float>(hue), 0.8f, 0.8f, alpha);
        probe.fill(Qt::white);
        QPainter p(&probe);
        p.fillRect(probe.rect(), c);
        p.end();
        return probe.pixelColor(0, 0);
    };
    int first = 0, second = 0, keyFirst = 0, keySecond = 0;
    const QPointF atFirst = whereColour(frame, right, drawn(0), first);
    const QPointF atSecond = whereColour(frame, right, drawn(1), second);
    whereColour(frame, left, drawn(0, 1.0f), keyFirst);
    whereColour(frame, left, drawn(1, 1.0f), keySecond);
    ASSERT_GT(first, 10);
    ASSERT_GT(second, 10);
    EXPECT_LT(atSecond.y(), 540) << "the second half's pane is on top";
    EXPECT_GT(atFirst.y(), 590) << "the first half's pane is below";
    EXPECT_NEAR(atFirst.x(), atSecond.x(), 2.0);
    EXPECT_GT(keyFirst, 5) << "no key to the first agent's colour";
    EXPECT_GT(keySecond, 5) << "no key to the second agent's colour";
}

TEST_F(Film, BadPathsAndOptionsAreRefusedAndAnEarlierFileIsKept)
{
    const QString kept = dir.filePath(QStringLiteral("kept.mp4"));
    {
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an earlier film");
    }
    FilmOptions odd;
    odd.size = QSize(321, 240);
    FilmOptions slow;
    slow.framesPerSecond = 0.5;
    const struct {
        const char* name;
        QString path;
        FilmOptions options;
        const char* says;
    } cases[] = {
        {"odd width", kept, odd, "even numbers"},
        {"frame rate", kept, slow, "frame rate"},
        {"missing folder", dir.filePath(QStringLiteral("no/such/film.mp4")), FilmOptions{}, "does not exist"},
        {"a folder", dir.path(), FilmOptions{}, "Is a directory"},
        {"a device", QStringLiteral("/dev/null"), FilmOptions{}, "not a regular file"},
    };
    for (const auto& c : cases) {
        FilmEncoder encoder;
        QString error;
        EXPECT_FALSE(encoder.start(c.path, c.options, error)) << c.name;
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.says))) << c.name << ": " << error.toStdString();
    }
    // A film stopped half-way leaves the earlier file as it was, and no
    // partial file beside it.
    {
        FilmEncoder encoder;
        QString error;
        ASSERT_TRUE(encoder.start(kept, FilmOptions{}, error)) << error.toStdString();
        ASSERT_TRUE(encoder.addFrame(drawFilmFrame(snapshots.front(), FilmOptions{}), error));
        encoder.cancel();
    }
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("an earlier film"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.mp4")});
}

}  // namespace
