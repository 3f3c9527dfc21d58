/*
 * Draws a picture completely in memory and then hands the bytes to replaceFileContents(), so a
 * drawing or encoding error returns before the path is touched. exportPicture() picks SVG or PNG
 * by the suffix and calls a PictureDrawing, which plotDrawing() or graphicsDrawing() builds;
 * exportText() goes straight to the same writing step. Both exports report failure by returning
 * false with a message in error.
 */
#include "views/Export.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include "io/FileReplacement.h"
#include "views/PaintSurface.h"
#include "views/PlotFrame.h"

namespace {

constexpr int screenDpi = 96;
constexpr int largestSide = 20000;

// Replaced as every output is (io/FileReplacement): the rule for links,
// FIFOs, devices and folders, and the earlier file kept until the new one is
// complete.
bool writeOut(const QString& path, std::string_view bytes, QString& error)
{
    std::string failure;
    if (replaceFileContents(QFile::encodeName(path).toStdString(), bytes, failure))
        return true;
    error = QFile::decodeName(QByteArray::fromStdString(failure));
    return false;
}

} // namespace

bool exportPicture(const QString& path, QSize size, const PictureDrawing& draw, QString& error)
{
    if (size.width() < 1 || size.height() < 1 || size.width() > largestSide ||
        size.height() > largestSide) {
        error = QStringLiteral("The picture size must be between 1 and %1 pixels each way.")
                    .arg(largestSide);
        return false;
    }
    // Lower-cased, so that Plot.PNG is accepted as well.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("svg") && suffix != QLatin1String("png")) {
        error = QStringLiteral("Pictures are exported as .svg or .png.");
        return false;
    }
    QByteArray bytes;
    QBuffer file(&bytes);
    file.open(QIODevice::WriteOnly);
    if (suffix == QLatin1String("svg")) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setResolution(screenDpi);
        QPainter painter;
        if (!painter.begin(&svg)) {
            error = QStringLiteral("The SVG picture could not be drawn.");
            return false;
        }
        // An SVG has no background of its own; this matches the white fill of the PNG.
        painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        draw(painter, size);
        // Ending the painter completes the SVG in the buffer before the bytes are used.
        painter.end();
    } else {
        QImage image(size, QImage::Format_RGB32);
        // 96 / 0.0254 is 3779.5, rounded to 3780 dots per metre. plotDrawing() reads this density
        // back from the painter's device.
        const int dotsPerMeter = static_cast<int>(screenDpi / 0.0254 + 0.5);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before save() reads the image.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            draw(painter, size);
        }
        if (!image.save(&file, "PNG")) {
            error = QStringLiteral("The PNG picture could not be written.");
            return false;
        }
    }
    file.close();
    return writeOut(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), error);
}

bool exportText(const QString& path, const std::string& text, QString& error)
{
    return writeOut(path, text, error);
}

// The returned drawing holds its own copy of onDraw, but whatever onDraw refers to must still
// exist when the picture is drawn.
PictureDrawing plotDrawing(const std::function<void(PaintSurface&)>& onDraw)
{
    return [onDraw](QPainter& painter, QSize size) {
        const QPaintDevice* device = painter.device();
        const double dpiX = device ? device->logicalDpiX() : screenDpi;
        const double dpiY = device ? device->logicalDpiY() : screenDpi;
        PaintSurface surface(painter);
        surface.setPlacement(fitPlotToPane(size.width(), size.height(), dpiX, dpiY));
        onDraw(surface);
    };
}

// The drawing keeps a reference, so the view must outlive it. One scale serves both directions: an
// 800 x 600 viewport fills 1600 x 1200 of a 1600 x 1600 picture.
PictureDrawing graphicsDrawing(QGraphicsView& view)
{
    return [&view](QPainter& painter, QSize size) {
        view.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), view.viewport()->rect(),
                    Qt::KeepAspectRatio);
    };
}
