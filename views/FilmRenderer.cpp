/*
 * Draws snapshots of the population as film frames and pipes them as raw RGB to an ffmpeg process.
 * drawFilmFrame() lays out the caption, the key of agents and one or two vowel panels, on axes
 * that fittedFilmSpace() can widen to hold a whole series of snapshots. FilmEncoder is used in the
 * order start(), addFrame() for each picture, finish(); ffmpeg writes to a temporary file, which
 * takes the final name when finish() commits it. A failure in any of these steps, or cancel(),
 * ends the process and drops the temporary file.
 */
#include "views/FilmRenderer.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <sys/prctl.h>

#include "io/FileReplacement.h"
#include "views/AgentLabel.h"
#include "views/PictureFont.h"

namespace {

// Room beyond the outermost vowel, in Bark, so that its dot shows whole.
constexpr double edgeRoom = 0.25;

// Agents keep their colour from frame to frame: hues a golden angle apart.
QColor agentColour(std::size_t agent)
{
    // The hue depends on the index alone, so the key and the panels agree without sharing a table.
    // Agent 1 gets hue 0.618 and agent 2 gets 1.236 less the whole turn, 0.236.
    const double hue = std::fmod(static_cast<double>(agent) * 0.6180339887498949, 1.0);
    return QColor::fromHsvF(static_cast<float>(hue), 0.8f, 0.8f, 0.85f);
}

// Puts thin spaces between groups of three digits, working from the right so that earlier
// insertions do not shift the positions still to come: 1234567 is split at 4 and then at 1. For a
// negative number the loop stops before position 1, so -123 gets no space after its sign.
QString groupedNumber(long long n)
{
    QString digits = QString::number(n);
    for (int i = digits.size() - 3; i > (n < 0 ? 1 : 0); i -= 3)
        digits.insert(i, QChar(0x2009));
    return digits;
}

// The key to the colours: each agent's name in its colour beside a dot, in
// as many columns as the names need, under a heading; the agents of the
// second half first when the halves are shown, as their pane is on top.
void drawKey(QPainter& p, const QRectF& area, std::size_t agents, bool halves, double textPx)
{
    QFont font(QString::fromLatin1(pictureFamily));
    font.setPixelSize(static_cast<int>(std::lround(textPx)));
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRectF(area.left(), area.top() + textPx * 0.3, area.width(), textPx * 1.4),
               Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Agents' colours"));
    const QRectF room = area.adjusted(textPx * 0.5, textPx * 2.0, -textPx * 0.5, -textPx * 0.5);
    if (agents == 0 || room.width() <= 0 || room.height() <= 0)
        return;
    // The same division as in drawFilmFrame(), and it must stay so for the key to follow the
    // panels. With 5 agents in halves the order is 2, 3, 4, 0, 1.
    const std::size_t h = agents / 2;
    std::vector<std::size_t> order;
    if (halves)
        for (std::size_t a = h; a < agents; ++a)
            order.push_back(a);
    for (std::size_t a = 0; a < (halves ? h : agents); ++a)
        order.push_back(a);
    // The type as large as lets every name fit, down to a legible floor;
    // below it the names that do not fit are counted instead.
    double px = textPx;
    std::size_t columns = 1, rows = order.size();
    // Measures the names at the current px, sets columns and rows to match, and tells whether the
    // rows fit the height.
    const auto layout = [&] {
        QFont f = font;
        f.setPixelSize(static_cast<int>(std::lround(px)));
        const QFontMetricsF metrics(f);
        double widest = 0;
        for (std::size_t a : order)
            widest = std::max(widest, metrics.horizontalAdvance(agentName(static_cast<int>(a))));
        // The extra 1.6 px holds the dot, which ends at 0.75 px, and the gaps around the name,
        // which starts at 1.0 px.
        const double cell = widest + px * 1.6;
        columns = std::max<std::size_t>(1, static_cast<std::size_t>(room.width() / cell));
        rows = (order.size() + columns - 1) / columns;
        return rows * metrics.lineSpacing() <= room.height();
    };
    // layout() has to stand first in the condition: it runs once more after the last reduction, so
    // columns and rows belong to the final px. Starting from 9 the size stops at 7; starting from
    // 9.5 it stops at 6.5.
    while (!layout() && px > 7.0)
        px -= 1.0;
    font.setPixelSize(static_cast<int>(std::lround(px)));
    p.setFont(font);
    const QFontMetricsF metrics(font);
    const double line = metrics.lineSpacing();
    const std::size_t fitRows = std::max<std::size_t>(1, static_cast<std::size_t>(room.height() / line));
    // When not every name fits, the last cell is kept for the count. With 100 agents in 3 columns
    // and room for 20 rows, 59 names are shown and cell 59, the bottom of the third column, reads
    // "+41 more".
    const std::size_t shown = std::min(order.size(), fitRows * columns - (rows > fitRows ? 1 : 0));
    const double cellWidth = room.width() / static_cast<double>(columns);
    // At least 1, because order is not empty here and fitRows is at least 1; the divisions below
    // rely on it. Names run down a column before the next one starts.
    const std::size_t usedRows = std::min(rows, fitRows);
    for (std::size_t n = 0; n < shown; ++n) {
        const std::size_t a = order[n];
        const double x = room.left() + static_cast<double>(n / usedRows) * cellWidth;
        const double y = room.top() + static_cast<double>(n % usedRows) * line;
        QColor c = agentColour(a);
        // The dots in the plots are slightly transparent, those in the key opaque.
        c.setAlphaF(1.0f);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(x + px * 0.4, y + line / 2), px * 0.35, px * 0.35);
        p.setPen(c.darker(120));
        p.drawText(QRectF(x + px * 1.0, y, cellWidth - px, line), Qt::AlignLeft | Qt::AlignVCenter,
                   agentName(static_cast<int>(a)));
    }
    if (shown < order.size()) {
        p.setPen(Qt::black);
        const std::size_t n = shown;
        p.drawText(QRectF(room.left() + static_cast<double>(n / usedRows) * cellWidth,
                          room.top() + static_cast<double>(n % usedRows) * line, cellWidth, line),
                   Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("+%1 more").arg(order.size() - shown));
    }
}

// Draws one plot with frame, title, axes and the vowels of agents firstAgent up to but not
// including endAgent. The margins are multiples of textPx, so they grow with the type; an area too
// small to leave a plot is left blank.
void drawPanel(QPainter& p, const QRectF& area, const QString& title, const FilmSnapshot& s,
               std::size_t firstAgent, std::size_t endAgent, double textPx, const FilmSpace& space)
{
    // Both axes are laid out by their ends: F2' falls from left to right and F1 rises from top to
    // bottom, as in a phonetic vowel chart.
    const double f2Left = space.f2Front, f2Right = space.f2Back, f1Top = space.f1High, f1Bottom = space.f1Low;
    const QRectF plot(area.left() + textPx * 3.2, area.top() + textPx * 1.8,
                      area.width() - textPx * 4.0, area.height() - textPx * 4.9);
    if (plot.width() <= 4.0 || plot.height() <= 4.0)
        return;
    QFont font(QString::fromLatin1(pictureFamily));
    font.setPixelSize(static_cast<int>(std::lround(textPx)));
    p.setFont(font);
    p.setPen(QPen(Qt::black, std::max(1.0, textPx / 12.0)));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot);
    p.drawText(QRectF(area.left(), area.top() + textPx * 0.3, area.width(), textPx * 1.4),
               Qt::AlignHCenter | Qt::AlignTop, title);
    // Numerator and denominator are both negative for a point inside the plot, so the fraction is
    // positive. On an axis from 16 to 8, an f2 of 14 gives -2 / -8, a quarter of the way from the
    // left.
    const auto x = [&](double f2) { return plot.left() + (f2 - f2Left) / (f2Right - f2Left) * plot.width(); };
    const auto y = [&](double f1) { return plot.top() + (f1 - f1Top) / (f1Bottom - f1Top) * plot.height(); };
    const double tick = textPx * 0.4;
    // Pixels per Bark decide whether each whole number is marked or just the even ones. A 200
    // pixel plot over 10 Bark has 20 pixels each; with 10 pixel type that is below 22, so the step
    // is 2.
    const int step = plot.width() / (f2Left - f2Right) < textPx * 2.2 ? 2 : 1;
    // Counts upwards from the right end, since f2Right is the smaller value; rounding inwards
    // keeps the ticks inside the frame.
    for (int v = static_cast<int>(std::ceil(f2Right)); v <= static_cast<int>(std::floor(f2Left)); ++v) {
        if (v % step != 0)
            continue;
        p.drawLine(QPointF(x(v), plot.bottom()), QPointF(x(v), plot.bottom() + tick));
        p.drawText(QRectF(x(v) - textPx * 2, plot.bottom() + tick, textPx * 4, textPx * 1.3),
                   Qt::AlignHCenter | Qt::AlignTop, QString::number(v));
    }
    for (int v = static_cast<int>(std::ceil(f1Top)); v <= static_cast<int>(std::floor(f1Bottom)); ++v) {
        if (plot.height() / (f1Bottom - f1Top) < textPx * 1.2 && v % 2 != 0)
            continue;
        p.drawLine(QPointF(plot.left() - tick, y(v)), QPointF(plot.left(), y(v)));
        p.drawText(QRectF(plot.left() - tick - textPx * 2.2, y(v) - textPx * 0.7, textPx * 2, textPx * 1.4),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(v));
    }
    p.drawText(QRectF(plot.left(), plot.bottom() + tick + textPx * 1.1, plot.width(), textPx * 1.3),
               Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("F2' (Bark)"));
    // The title of the F1 axis is written in turned coordinates, and restore() must undo them
    // before the dots are placed.
    p.save();
    p.translate(area.left() + textPx * 0.2, plot.center().y());
    p.rotate(-90.0);
    p.drawText(QRectF(-plot.height() / 2, 0, plot.height(), textPx * 1.3), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("F1 (Bark)"));
    p.restore();

    // A plot whose shorter side is 440 pixels gets dots of radius 4; small plots stay at 1.5.
    const double radius = std::max(1.5, std::min(plot.width(), plot.height()) / 110.0);
    p.setPen(Qt::NoPen);
    // The clip reaches one radius past the frame, so a dot centred on the edge is drawn whole
    // while one further out cannot run into the labels.
    p.setClipRect(plot.adjusted(-radius, -radius, radius, radius));
    for (std::size_t a = firstAgent; a < endAgent; ++a) {
        p.setBrush(agentColour(a));
        // The vowels of all agents lie in one run, and firstVowel holds where each agent's part
        // begins. It therefore needs one entry more than there are agents; two equal neighbours
        // mean an agent without vowels.
        for (std::uint32_t k = s.firstVowel[a]; k < s.firstVowel[a + 1]; ++k) {
            const double f2 = s.f2Prime[k];
            const double f1 = s.f1[k];
            if (std::isfinite(f2) && std::isfinite(f1))
                p.drawEllipse(QPointF(x(f2), y(f1)), radius, radius);
        }
    }
    // Without this the next panel's frame and labels, and the caption drawn last, would be cut to
    // this plot.
    p.setClipping(false);
}

}  // namespace

// Returns an empty string when the options can be used, otherwise the reason as text for the user.
QString checkFilmOptions(const FilmOptions& o)
{
    // Sides must be even because yuv420p, used for MP4, stores one colour sample for each 2 x 2
    // block of pixels. GIF films keep to the same rule.
    const auto side = [](int v) { return v >= filmMinSide && v <= filmMaxSide && v % 2 == 0; };
    if (!side(o.size.width()) || !side(o.size.height()))
        return QStringLiteral("the film's width and height must be even numbers from %1 to %2")
            .arg(filmMinSide)
            .arg(filmMaxSide);
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(o.framesPerSecond >= filmMinFramesPerSecond && o.framesPerSecond <= filmMaxFramesPerSecond))
        return QStringLiteral("the frame rate must lie between %1 and %2 frames a second")
            .arg(filmMinFramesPerSecond)
            .arg(filmMaxFramesPerSecond);
    return {};
}

// Paints one complete frame from a snapshot. The result is already in the size and the RGB888
// format that addFrame() sends, so a film drawn and encoded with the same options needs no scaling
// or conversion.
QImage drawFilmFrame(const FilmSnapshot& s, const FilmOptions& o)
{
    QImage image(o.size, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Text in proportion to the frame, within what stays readable.
    const double textPx = std::clamp(std::min(o.size.width(), o.size.height()) / 32.0, 9.0, 28.0);
    const QRectF body(0, textPx * 1.8, o.size.width(), o.size.height() - textPx * 1.8);
    const std::size_t n = s.agents();
    // The key at the left, as the window's agent space; the vowels at the right.
    const double keyWidth = std::round(body.width() * 0.24);
    const QRectF key(body.left(), body.top(), keyWidth, body.height());
    const QRectF vowels(body.left() + keyWidth, body.top(), body.width() - keyWidth, body.height());
    drawKey(p, key, n, o.layout == FilmLayout::Halves, textPx);
    if (o.layout == FilmLayout::Whole) {
        drawPanel(p, vowels, QStringLiteral("All %1 agents").arg(n), s, 0, n, textPx, o.space);
    } else {
        // The halves as the document window divides and places them: the
        // first half is agents 0 .. n/2 - 1, in the lower pane.
        const std::size_t h = n / 2;
        // With an odd number of agents the second half has one more: 5 agents make 3 in the top
        // pane and 2 in the bottom one.
        const QRectF top(vowels.left(), vowels.top(), vowels.width(), vowels.height() / 2);
        const QRectF bottom(vowels.left(), vowels.top() + vowels.height() / 2, vowels.width(), vowels.height() / 2);
        drawPanel(p, top, QStringLiteral("Second half (%1 agents)").arg(n - h), s, h, n, textPx, o.space);
        drawPanel(p, bottom, QStringLiteral("First half (%1 agents)").arg(h), s, 0, h, textPx, o.space);
    }
    QFont font(QString::fromLatin1(pictureFamily));
    font.setPixelSize(static_cast<int>(std::lround(textPx)));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRectF(textPx * 0.5, textPx * 0.3, o.size.width() - textPx, textPx * 1.5),
               Qt::AlignLeft | Qt::AlignTop,
               filmCaption(s));
    p.end();
    return image;
}

// Finds one set of axes for the whole series, so that the scale does not jump between frames. It
// starts from the default space and can only widen it, in whole Bark.
FilmSpace fittedFilmSpace(const std::vector<FilmSnapshot>& snapshots)
{
    FilmSpace space;
    for (const FilmSnapshot& s : snapshots)
        for (std::size_t k = 0; k < s.f2Prime.size() && k < s.f1.size(); ++k) {
            const double f2 = s.f2Prime[k], f1 = s.f1[k];
            if (!std::isfinite(f2) || !std::isfinite(f1))
                continue;
            // An f2 of 15.9 plus the edge room is 16.15, so the front end moves out to at least
            // 17. The other three ends are treated alike, each rounded away from the data.
            space.f2Front = std::max(space.f2Front, std::ceil(f2 + edgeRoom));
            space.f2Back = std::min(space.f2Back, std::floor(f2 - edgeRoom));
            space.f1High = std::min(space.f1High, std::floor(f1 - edgeRoom));
            space.f1Low = std::max(space.f1Low, std::ceil(f1 + edgeRoom));
        }
    return space;
}

// Before the first game there is no success rate to show, so a dash stands in its place.
QString filmCaption(const FilmSnapshot& s)
{
    return QStringLiteral("Game %1    System size %2    Success %3")
        .arg(groupedNumber(s.games))
        .arg(s.systemSize)
        .arg(s.games > 0 ? QString::number(s.averageSuccess, 'f', 2) : QStringLiteral("\u2013"));
}

FilmEncoder::FilmEncoder() = default;

// An encoder destroyed before finish() leaves neither a running ffmpeg nor a temporary file; after
// a successful finish() there is nothing left to cancel.
FilmEncoder::~FilmEncoder()
{
    cancel();
}

// Goes by the name's ending alone, in either case. start() encodes every other name as MP4.
bool FilmEncoder::isGif(const QString& path)
{
    return path.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive);
}

QString FilmEncoder::ffmpegProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

// Gives up any film still in progress, even if the new options are then refused. The checks run
// from cheap to costly, and the temporary file is opened after they have passed, so a refusal
// leaves nothing to clean up.
bool FilmEncoder::start(const QString& path, const FilmOptions& options, QString& error)
{
    cancel();
    error = checkFilmOptions(options);
    if (!error.isEmpty())
        return false;
    // A NUL would end the name early once it reaches the system as a C string.
    if (path.isEmpty() || path.contains(QChar(0))) {
        error = QStringLiteral("no usable file name for the film");
        return false;
    }
    const std::string file = QFile::encodeName(path).toStdString();
    std::string refusal;
    if (!checkOutputPath(file, refusal)) {
        error = QFile::decodeName(QByteArray::fromStdString(refusal));
        return false;
    }
    const QDir dir = QFileInfo(path).absoluteDir();
    if (!dir.exists()) {
        error = QStringLiteral("%1: the folder %2 does not exist").arg(path, dir.path());
        return false;
    }
    const QString program = ffmpegProgram();
    if (program.isEmpty()) {
        error = QStringLiteral("ffmpeg was not found: install the ffmpeg package to write films");
        return false;
    }
    // Replaced as every output is: ffmpeg fills the new file beside the
    // final name, which it takes only when the film is complete.
    partial = std::make_unique<FileReplacement>();
    if (!partial->open(file, refusal)) {
        error = QFile::decodeName(QByteArray::fromStdString(refusal));
        partial.reset();
        return false;
    }
    target = path;
    // Raw video carries no headers: ffmpeg cuts the stream into frames by this size alone, so each
    // frame sent must match it to the byte.
    size = options.size;

    const bool gif = isGif(path);
    // "file:" makes ffmpeg take the name as a plain file name whatever it
    // holds (a leading '-', a ':' that would name a protocol).
    QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                     QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                     QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-video_size"),
                     QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), QStringLiteral("-framerate"),
                     QString::number(options.framesPerSecond, 'g', 10), QStringLiteral("-i"), QStringLiteral("pipe:0"),
                     QStringLiteral("-an")};
    // For GIF the frames are split in two: one copy yields a palette for the whole film, the other
    // is coloured with it, and -loop 0 repeats the film endlessly. For MP4, faststart moves the
    // index to the front so playback can begin before the whole file is loaded. In both cases -f
    // names the format outright, so it does not depend on the temporary file's name.
    if (gif)
        args << QStringLiteral("-filter_complex")
             << QStringLiteral("[0:v]split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse=dither=bayer")
             << QStringLiteral("-loop") << QStringLiteral("0") << QStringLiteral("-f") << QStringLiteral("gif");
    else
        args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
             << QStringLiteral("medium") << QStringLiteral("-crf") << QStringLiteral("23")
             << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-movflags")
             << QStringLiteral("+faststart") << QStringLiteral("-f") << QStringLiteral("mp4");
    args << QStringLiteral("file:") + QFile::decodeName(QByteArray::fromStdString(partial->temporaryFileName()));
    ffmpeg = std::make_unique<QProcess>();
    // ffmpeg goes when we go, even when we are killed outright.
    ffmpeg->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // Keeps ffmpeg's messages apart from its output, for failure() to read.
    ffmpeg->setProcessChannelMode(QProcess::SeparateChannels);
    ffmpeg->start(program, args);
    if (!ffmpeg->waitForStarted(10000)) {
        // The error text is read before cancel(), which destroys the process object.
        error = QStringLiteral("ffmpeg could not be started: %1").arg(ffmpeg->errorString());
        cancel();
        return false;
    }
    return true;
}

qint64 FilmEncoder::processId() const
{
    return ffmpeg && ffmpeg->state() != QProcess::NotRunning ? ffmpeg->processId() : 0;
}

// Takes what ffmpeg wrote to its error channel, cut to 600 characters. Reading empties the channel
// and cancel() discards the process, so callers fetch this text once, before cancelling.
QString FilmEncoder::failure() const
{
    QString text = QString::fromLocal8Bit(ffmpeg ? ffmpeg->readAllStandardError() : QByteArray()).trimmed();
    if (text.size() > 600)
        text = text.left(600) + QStringLiteral("...");
    return text.isEmpty() ? QStringLiteral("ffmpeg failed") : QStringLiteral("ffmpeg: ") + text;
}

// Sends one picture to ffmpeg, scaled to the film's size if it differs. A false return after
// start() means the film has been cancelled, and further frames are refused until a new start().
bool FilmEncoder::addFrame(const QImage& frame, QString& error)
{
    if (!ffmpeg) {
        error = QStringLiteral("the film was not started");
        return false;
    }
    const QImage rgb = frame.size() == size ? frame.convertToFormat(QImage::Format_RGB888)
                                            : frame.scaled(size).convertToFormat(QImage::Format_RGB888);
    const int rowBytes = size.width() * 3;
    for (int y = 0; y < rgb.height(); ++y) {
        const char* row = reinterpret_cast<const char*>(rgb.constScanLine(y));
        if (ffmpeg->write(row, rowBytes) != rowBytes) {
            error = failure();
            cancel();
            return false;
        }
    }
    // Keep no more than a few frames waiting in memory.
    while (ffmpeg->bytesToWrite() > 4 * static_cast<qint64>(rowBytes) * size.height()) {
        // write() merely queues the data, so this wait holds the drawing back to ffmpeg's pace. At
        // 1280 x 720 the limit of four frames is about 11 MB. Thirty seconds without progress, or
        // an ffmpeg that has stopped, ends the film.
        if (!ffmpeg->waitForBytesWritten(30000) || ffmpeg->state() != QProcess::Running) {
            error = failure();
            cancel();
            return false;
        }
    }
    return true;
}

// Completes the film: sends what is queued, lets ffmpeg end, then gives the file its final name.
// On failure the film is cancelled, and whatever error says was collected first.
bool FilmEncoder::finish(QString& error)
{
    if (!ffmpeg) {
        error = QStringLiteral("the film was not started");
        return false;
    }
    // Also ends when ffmpeg stops early, since nobody would read the rest.
    while (ffmpeg->bytesToWrite() > 0 && ffmpeg->state() == QProcess::Running)
        ffmpeg->waitForBytesWritten(30000);
    // End of input is ffmpeg's signal to encode what it still holds and close the file.
    ffmpeg->closeWriteChannel();
    // A long GIF's palette takes ffmpeg a while after the last frame.
    if (!ffmpeg->waitForFinished(600000) || ffmpeg->exitStatus() != QProcess::NormalExit ||
        ffmpeg->exitCode() != 0) {
        error = failure();
        cancel();
        return false;
    }
    // Reached after a normal exit with code 0, so an incomplete film does not take the final name.
    std::string failed;
    if (!partial->commit(failed)) {
        error = QFile::decodeName(QByteArray::fromStdString(failed));
        cancel();
        return false;
    }
    partial.reset();
    ffmpeg.reset();
    return true;
}

// Can be called at any time, also with no film in progress. The process is ended before the
// temporary file is dropped, so that ffmpeg is not still writing to it.
void FilmEncoder::cancel()
{
    if (ffmpeg) {
        if (ffmpeg->state() != QProcess::NotRunning) {
            ffmpeg->kill();
            ffmpeg->waitForFinished(5000);
        }
        ffmpeg.reset();
    }
    partial.reset();  // removes what was written
}
