#include "views/FilmRenderer.h"

#include <QDir>
#include <QFileInfo>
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
#include "views/PictureFont.h"

namespace {

// The vowel plane as the plots show it: F2' from 17 Bark at the left to 8 at
// the right, F1 from 1 Bark at the top to 8 at the bottom.
constexpr double f2Left = 17.0;
constexpr double f2Right = 8.0;
constexpr double f1Top = 1.0;
constexpr double f1Bottom = 8.0;

// Agents keep their colour from frame to frame: hues a golden angle apart.
QColor agentColour(std::size_t agent)
{
    const double hue = std::fmod(static_cast<double>(agent) * 0.6180339887498949, 1.0);
    return QColor::fromHsvF(static_cast<float>(hue), 0.8f, 0.8f, 0.85f);
}

QString groupedNumber(long long n)
{
    QString digits = QString::number(n);
    for (int i = digits.size() - 3; i > (n < 0 ? 1 : 0); i -= 3)
        digits.insert(i, QChar(0x2009));
    return digits;
}

void drawPanel(QPainter& p, const QRectF& area, const QString& title, const FilmSnapshot& s,
               std::size_t firstAgent, std::size_t endAgent, double textPx)
{
    const QRectF plot(area.left() + textPx * 3.2, area.top() + textPx * 1.8,
                      area.width() - textPx * 4.0, area.height() - textPx * 4.4);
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
    const auto x = [&](double f2) { return plot.left() + (f2 - f2Left) / (f2Right - f2Left) * plot.width(); };
    const auto y = [&](double f1) { return plot.top() + (f1 - f1Top) / (f1Bottom - f1Top) * plot.height(); };
    const double tick = textPx * 0.4;
    for (int v = 8; v <= 16; v += 2) {
        p.drawLine(QPointF(x(v), plot.bottom()), QPointF(x(v), plot.bottom() + tick));
        p.drawText(QRectF(x(v) - textPx * 2, plot.bottom() + tick, textPx * 4, textPx * 1.3),
                   Qt::AlignHCenter | Qt::AlignTop, QString::number(v));
    }
    for (int v = 1; v <= 8; ++v) {
        p.drawLine(QPointF(plot.left() - tick, y(v)), QPointF(plot.left(), y(v)));
        p.drawText(QRectF(plot.left() - tick - textPx * 2.2, y(v) - textPx * 0.7, textPx * 2, textPx * 1.4),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(v));
    }
    p.drawText(QRectF(plot.left(), plot.bottom() + tick + textPx * 1.1, plot.width(), textPx * 1.3),
               Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("F2' (Bark)"));
    p.save();
    p.translate(area.left() + textPx * 0.2, plot.center().y());
    p.rotate(-90.0);
    p.drawText(QRectF(-plot.height() / 2, 0, plot.height(), textPx * 1.3), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("F1 (Bark)"));
    p.restore();

    const double radius = std::max(1.5, std::min(plot.width(), plot.height()) / 110.0);
    p.setPen(Qt::NoPen);
    p.setClipRect(plot.adjusted(-radius, -radius, radius, radius));
    for (std::size_t a = firstAgent; a < endAgent; ++a) {
        p.setBrush(agentColour(a));
        for (std::uint32_t k = s.firstVowel[a]; k < s.firstVowel[a + 1]; ++k) {
            const double f2 = s.f2Prime[k];
            const double f1 = s.f1[k];
            if (std::isfinite(f2) && std::isfinite(f1))
                p.drawEllipse(QPointF(x(f2), y(f1)), radius, radius);
        }
    }
    p.setClipping(false);
}

}  // namespace

QString checkFilmOptions(const FilmOptions& o)
{
    const auto side = [](int v) { return v >= filmMinSide && v <= filmMaxSide && v % 2 == 0; };
    if (!side(o.size.width()) || !side(o.size.height()))
        return QStringLiteral("the film's width and height must be even numbers from %1 to %2")
            .arg(filmMinSide)
            .arg(filmMaxSide);
    if (!(o.framesPerSecond >= filmMinFramesPerSecond && o.framesPerSecond <= filmMaxFramesPerSecond))
        return QStringLiteral("the frame rate must lie between %1 and %2 frames a second")
            .arg(filmMinFramesPerSecond)
            .arg(filmMaxFramesPerSecond);
    return {};
}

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
    if (o.layout == FilmLayout::Whole) {
        drawPanel(p, body, QStringLiteral("All %1 agents").arg(n), s, 0, n, textPx);
    } else {
        // The halves as the document window divides them: the first half is
        // agents 0 .. n/2 - 1.
        const std::size_t h = n / 2;
        const QRectF left(body.left(), body.top(), body.width() / 2, body.height());
        const QRectF right(body.left() + body.width() / 2, body.top(), body.width() / 2, body.height());
        drawPanel(p, left, QStringLiteral("First half (%1 agents)").arg(h), s, 0, h, textPx);
        drawPanel(p, right, QStringLiteral("Second half (%1 agents)").arg(n - h), s, h, n, textPx);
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

QString filmCaption(const FilmSnapshot& s)
{
    return QStringLiteral("Game %1    System size %2    Success %3")
        .arg(groupedNumber(s.games))
        .arg(s.systemSize)
        .arg(s.games > 0 ? QString::number(s.averageSuccess, 'f', 2) : QStringLiteral("\u2013"));
}

FilmEncoder::FilmEncoder() = default;

FilmEncoder::~FilmEncoder()
{
    cancel();
}

bool FilmEncoder::isGif(const QString& path)
{
    return path.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive);
}

QString FilmEncoder::ffmpegProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

bool FilmEncoder::start(const QString& path, const FilmOptions& options, QString& error)
{
    cancel();
    error = checkFilmOptions(options);
    if (!error.isEmpty())
        return false;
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
    ffmpeg->setProcessChannelMode(QProcess::SeparateChannels);
    ffmpeg->start(program, args);
    if (!ffmpeg->waitForStarted(10000)) {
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

QString FilmEncoder::failure() const
{
    QString text = QString::fromLocal8Bit(ffmpeg ? ffmpeg->readAllStandardError() : QByteArray()).trimmed();
    if (text.size() > 600)
        text = text.left(600) + QStringLiteral("...");
    return text.isEmpty() ? QStringLiteral("ffmpeg failed") : QStringLiteral("ffmpeg: ") + text;
}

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
        if (!ffmpeg->waitForBytesWritten(30000) || ffmpeg->state() != QProcess::Running) {
            error = failure();
            cancel();
            return false;
        }
    }
    return true;
}

bool FilmEncoder::finish(QString& error)
{
    if (!ffmpeg) {
        error = QStringLiteral("the film was not started");
        return false;
    }
    while (ffmpeg->bytesToWrite() > 0 && ffmpeg->state() == QProcess::Running)
        ffmpeg->waitForBytesWritten(30000);
    ffmpeg->closeWriteChannel();
    // A long GIF's palette takes ffmpeg a while after the last frame.
    if (!ffmpeg->waitForFinished(600000) || ffmpeg->exitStatus() != QProcess::NormalExit ||
        ffmpeg->exitCode() != 0) {
        error = failure();
        cancel();
        return false;
    }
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
