// Films: every frame drawn offscreen reaches the file at the asked size (read
// back with ffprobe), a GIF as well as an MP4, and a film that cannot be made
// says why and leaves an earlier file of that name alone.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                                       QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                                       QStringLiteral("-show_entries"),
                                       QStringLiteral("stream=codec_name,width,height,nb_read_frames"),
                                       QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class Film : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (FilmEncoder::ffmpegProgram().isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
            GTEST_SKIP() << "ffmpeg and ffprobe are needed (the ffmpeg package)";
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
    Simulation sim;
    CVornixDoc doc{sim};
    std::vector<FilmSnapshot> snapshots;
    QTemporaryDir dir;
};

TEST_F(Film, HasEveryFrameAtTheAskedSizeAsMp4AndGif)
{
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
