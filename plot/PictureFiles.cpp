#include "plot/PictureFiles.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgGenerator>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sys/stat.h>

#include "io/FileReplacement.h"

namespace {

constexpr double screenDpi = 96.0;
double pngDpi = screenDpi;
QSize chosenSize;  // in pixels at 96 dpi; empty: the caller's

bool writePicture(const std::string& path, const QByteArray& bytes, std::string& error)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        error = printablePath(path) + ": a symbolic link; a picture is not written through it";
        return false;
    }
    return replaceFileContents(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                               error);
}

}  // namespace

bool setPictureOption(const std::string& option, const std::string& value)
{
    char* end = nullptr;
    if (option == "--dpi") {
        const double dpi = std::strtod(value.c_str(), &end);
        if (value.empty() || *end != '\0' || !(dpi >= 24 && dpi <= 1200))
            return false;
        pngDpi = dpi;
        return true;
    }
    const std::size_t cross = value.find('x');
    if (cross == std::string::npos)
        return false;
    const double width = std::strtod(value.substr(0, cross).c_str(), &end);
    if (*end != '\0')
        return false;
    const double height = std::strtod(value.substr(cross + 1).c_str(), &end);
    if (*end != '\0' || !(width >= 20 && width <= 2000 && height >= 20 && height <= 2000))
        return false;
    chosenSize = QSize(static_cast<int>(std::lround(width / 25.4 * screenDpi)),
                       static_cast<int>(std::lround(height / 25.4 * screenDpi)));
    return true;
}

bool preparePictureFolder(const std::string& dir, std::string& error)
{
    struct stat info {};
    if (::lstat(dir.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) {
            error = printablePath(dir) + ": a symbolic link; pictures are not written through it";
            return false;
        }
        if (!S_ISDIR(info.st_mode)) {
            error = printablePath(dir) + ": not a folder";
            return false;
        }
        return true;
    }
    if (::mkdir(dir.c_str(), 0755) != 0) {
        error = pathError(dir, errno);
        return false;
    }
    return true;
}

bool savePictures(QChartView& view, const std::string& dir, const std::string& name,
                  std::vector<std::string>& written, std::string& error, const std::function<void()>& afterLayout,
                  QSize size)
{
    if (chosenSize.isValid())
        size = chosenSize;
    // A small picture is laid out as a large one and drawn smaller, so that
    // its texts keep their proportions instead of crowding out the data.
    const QSize physical = size;
    const double layoutScale = std::max(1.0, static_cast<double>(defaultPictureSize.width()) / physical.width());
    size = QSize(static_cast<int>(std::lround(physical.width() * layoutScale)),
                 static_cast<int>(std::lround(physical.height() * layoutScale)));
    view.resize(size);
    view.setRenderHint(QPainter::Antialiasing);
    view.show();
    QApplication::processEvents();
    if (afterLayout)
        afterLayout();

    QBuffer svgBytes;
    svgBytes.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&svgBytes);
    svg.setSize(size);
    // So that the SVG states its size in mm.
    svg.setResolution(static_cast<int>(std::lround(screenDpi * layoutScale)));
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(view.chart()->title());
    {
        QPainter painter(&svg);
        view.render(&painter);
    }
    QBuffer pngBytes;
    pngBytes.open(QIODevice::WriteOnly);
    // The PNG at the chosen resolution: the same layout, more pixels.
    const double scale = pngDpi / screenDpi;
    QImage image(static_cast<int>(std::lround(physical.width() * scale)),
                 static_cast<int>(std::lround(physical.height() * scale)), QImage::Format_ARGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(static_cast<int>(std::lround(pngDpi / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(pngDpi / 0.0254)));
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        view.render(&painter, QRectF(image.rect()), view.viewport()->rect());
    }
    if (!image.save(&pngBytes, "PNG")) {
        error = printablePath(dir + "/" + name + ".png") + ": the picture could not be drawn";
        return false;
    }
    bool ok = true;
    for (const auto& [path, bytes] : {std::pair(dir + "/" + name + ".svg", svgBytes.data()),
                                      std::pair(dir + "/" + name + ".png", pngBytes.data())}) {
        std::string why;
        if (writePicture(path, bytes, why)) {
            written.push_back(path);
        } else {
            if (!error.empty())
                error += "\n";
            error += why;
            ok = false;
        }
    }
    return ok;
}

QFont pictureFont(int pixels, bool bold)
{
    QFont font("Liberation Sans");
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QChart* newChart(const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setTitleFont(pictureFont(fontPixels + 3, true));
    chart->legend()->setFont(pictureFont());
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setAnimationOptions(QChart::NoAnimation);
    return chart;
}
