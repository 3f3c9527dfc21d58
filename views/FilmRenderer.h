#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

#include "document/FilmSnapshots.h"

class FileReplacement;
class QProcess;

// How a film shows the vowel space: the two halves of the population side by
// side (as the document window's two vowel panes show them), or the whole
// population in one plot.
enum class FilmLayout { Halves, Whole };

// The stretch of the vowel plane a film shows, in Bark: F2' from front at
// the left to back at the right, F1 from high at the top to low at the
// bottom. By default the window's plane widened to the back of the space the
// synthesiser reaches (its /u/ lies near 7.8 Bark).
struct FilmSpace {
    double f2Front = 17.0;
    double f2Back = 7.0;
    double f1High = 1.0;
    double f1Low = 8.0;
    bool operator==(const FilmSpace&) const = default;
};

struct FilmOptions {
    QSize size{960, 540};
    double framesPerSecond = 10.0;
    FilmLayout layout = FilmLayout::Halves;
    FilmSpace space;
};

// The default plane widened, by whole Bark, until every vowel of every
// snapshot lies inside it with room for its dot: the same axes for the whole
// film, and no vowel at or past an edge.
FilmSpace fittedFilmSpace(const std::vector<FilmSnapshot>& snapshots);

// The limits a film's size and frame rate must keep (H.264 wants even sides).
constexpr int filmMinSide = 64;
constexpr int filmMaxSide = 3840;
constexpr double filmMinFramesPerSecond = 1.0;
constexpr double filmMaxFramesPerSecond = 60.0;
// Empty when the options are usable, else what is wrong with them.
QString checkFilmOptions(const FilmOptions& options);

// One frame, drawn offscreen (no display needed): the vowel space with each
// agent's vowels as dots in the agent's own colour, a key naming the agents
// in their colours, and the games played and the system size in the top-left
// corner. The halves stand where the document window shows them: the vowel
// panes one above the other at the right, the second half on top, and the
// key at the left where the window has its agent space.
QImage drawFilmFrame(const FilmSnapshot& snapshot, const FilmOptions& options);
// The corner's text: the games, the system size and the success, which
// before the first game is none (a dash, not the running average's 1).
QString filmCaption(const FilmSnapshot& snapshot);

// Writes frames into a film with FFmpeg's command-line program, started
// without a shell with its arguments as a list: MP4 (H.264) or, for a name
// ending in .gif, an animated GIF. The film is written beside its final name
// and takes that name only when it is complete, so a failed or cancelled film
// leaves an earlier file of that name as it was.
class FilmEncoder {
public:
    FilmEncoder();
    ~FilmEncoder();
    FilmEncoder(const FilmEncoder&) = delete;
    FilmEncoder& operator=(const FilmEncoder&) = delete;

    // False with error set: no ffmpeg, a path that cannot be written, bad
    // options.
    bool start(const QString& path, const FilmOptions& options, QString& error);
    bool addFrame(const QImage& frame, QString& error);
    // Ends the film and gives it its name.
    bool finish(QString& error);
    // Stops and removes what was written.
    void cancel();

    // The encoder's process while a film is being written, else 0: what a
    // program stopped by a signal ends first.
    qint64 processId() const;

    static bool isGif(const QString& path);
    // The ffmpeg program found on the path, or empty.
    static QString ffmpegProgram();

private:
    std::unique_ptr<QProcess> ffmpeg;
    std::unique_ptr<FileReplacement> partial;
    QString target;
    QSize size;
    QString failure() const;
};
