#include "plot/PictureFiles.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgGenerator>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>

#include <cerrno>
#include <sys/stat.h>

#include "io/FileReplacement.h"

namespace {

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
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(view.chart()->title());
    {
        QPainter painter(&svg);
        view.render(&painter);
    }
    QBuffer pngBytes;
    pngBytes.open(QIODevice::WriteOnly);
    if (!view.grab().toImage().save(&pngBytes, "PNG")) {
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
