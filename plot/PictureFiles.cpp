#include "plot/PictureFiles.h"

#include <QApplication>
#include <QBuffer>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QSvgGenerator>
#include <QtCharts/QChart>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QTextDocument>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sys/stat.h>

#include "io/FileReplacement.h"
#include "io/TextFile.h"

namespace {

constexpr double screenDpi = 96.0;
double pngDpi = screenDpi;
QSize chosenSize;  // in pixels at 96 dpi; empty: the caller's
QSizeF chosenMm;    // as given, so that the PDF's page is the size asked for
bool writeSvg = true, writePng = true, writePdf = false;

// A picture as a vector PDF of one page of its size in mm, the same layout
// as the SVG's.
QByteArray pdfBytes(QChartView& view, QSize layout, QSizeF mm)
{
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&bytes);
        pdf.setPageSize(QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setResolution(1200);
        pdf.setCreator("nolva-plot");
        pdf.setTitle(labelText(view.chart()->title()));
        QPainter painter(&pdf);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRect page = painter.viewport();
        view.render(&painter, QRectF(page), QRect(QPoint(0, 0), layout));
    }
    return bytes.data();
}

bool writePicture(const std::string& path, const QByteArray& bytes, std::string& error)
{
    return replaceFileContents(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                               error);
}

// Text as rich text shows it: & < > " escaped, and blanks that rich text
// would fold (at an end, or one after another) kept.
QString escaped(const QString& text)
{
    QString out;
    for (qsizetype k = 0; k < text.size(); ++k) {
        const QChar c = text.at(k);
        if (c == ' ' && (k == 0 || k + 1 == text.size() || text.at(k - 1) == ' '))
            out += "&nbsp;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

// Texts of the picture Qt cut short with "..." (the chart's own labels,
// legend entries and titles, compared with what they were given).
QStringList cutTexts(QChartView& view)
{
    QChart* chart = view.chart();
    std::set<QString> given;
    given.insert(labelText(chart->title()));
    for (QLegendMarker* marker : chart->legend()->markers())
        given.insert(labelText(marker->label()));
    for (QAbstractAxis* axis : chart->axes()) {
        given.insert(labelText(axis->titleText()));
        if (auto* categories = qobject_cast<QCategoryAxis*>(axis))
            for (const QString& label : categories->categoriesLabels())
                given.insert(labelText(label));
    }
    QStringList cut;
    for (QGraphicsItem* item : view.scene()->items()) {
        auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        if (!text || !text->isVisible())
            continue;
        const QString shown = text->toPlainText();
        if (shown.endsWith("...") && given.count(shown) == 0)
            cut << shown;
    }
    return cut;
}

// Room a legend entry takes beside its text: the marker and the gaps.
constexpr double legendEntryRoom = 50;
// Qt gives a legend on the right at most this share of the chart's width.
constexpr double legendColumnShare = 0.4;
// A legend of many entries shrinks its type down to this size to fit.
constexpr int smallestLegendPixels = 9;

// How far the legend's entries reach down, over the legend's height: above
// 1 when Qt clips the entries that a column on the right has no room for.
double legendFill(QLegend* legend)
{
    const QRectF room = legend->mapRectToScene(legend->rect());
    double top = room.top(), bottom = room.top();
    for (QGraphicsItem* item : legend->scene()->items()) {
        auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        if (!text || !text->isVisible() || !legend->isAncestorOf(text))
            continue;
        top = std::min(top, text->sceneBoundingRect().top());
        bottom = std::max(bottom, text->sceneBoundingRect().bottom());
    }
    return room.height() > 0 ? (bottom - top) / room.height() : 1.0;
}

// Legend texts in full: in a row below the chart while they all fit there,
// else in a column on the right, each broken into lines where it is wider
// than that column, and in a smaller type where a column of many entries
// would be taller than the chart. Lays the chart out again as it changes
// (as seldom as it can: each layout redraws every series).
void fitLegend(QChart* chart)
{
    QLegend* legend = chart->legend();
    if (!legend->isVisible())
        return;
    QFont font = legend->font();
    // The chart's own margins are 20 pixels a side.
    const double room = chart->size().width() - 40;
    std::vector<std::pair<QLegendMarker*, QString>> shown;
    double row = 0;
    for (QLegendMarker* marker : legend->markers())
        if (marker->isVisible()) {
            shown.emplace_back(marker, labelText(marker->label()));
            row += labelWidth(shown.back().second, font) + legendEntryRoom;
        }
    bool changed = false;
    if (legend->alignment() == Qt::AlignBottom && row > room) {
        legend->setAlignment(Qt::AlignRight);
        changed = true;
    }
    const bool column = legend->alignment() == Qt::AlignLeft || legend->alignment() == Qt::AlignRight;
    const double width = (column ? room * legendColumnShare : room) - legendEntryRoom;
    const auto label = [&](bool again) {
        for (const auto& [marker, text] : shown)
            if (labelWidth(text, font) > width) {
                marker->setLabel(labelHtml(text, font, width));
                changed = true;
            } else if (again) {
                marker->setLabel(labelHtml(text, font));
            }
    };
    label(false);
    if (changed)
        QApplication::processEvents();
    if (!column)
        return;
    // The type shrunk in proportion first, then a pixel at a time.
    for (double fill = legendFill(legend); fill > 1.0 && font.pixelSize() > smallestLegendPixels;
         fill = legendFill(legend)) {
        const int shrunk = static_cast<int>(std::floor(font.pixelSize() / fill));
        font.setPixelSize(std::max(smallestLegendPixels, std::min(font.pixelSize() - 1, shrunk)));
        legend->setFont(font);
        label(true);
        QApplication::processEvents();
    }
}

}  // namespace

int pictureLayoutWidth(QSize size)
{
    if (chosenSize.isValid())
        size = chosenSize;
    const double layoutScale = std::max(1.0, static_cast<double>(defaultPictureSize.width()) / size.width());
    return static_cast<int>(std::lround(size.width() * layoutScale));
}

QString labelText(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

double labelWidth(const QString& text, const QFont& font)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

QString labelHtml(const QString& text, const QFont& font, double width)
{
    const QFontMetricsF metrics(font);
    QStringList lines;
    QString rest = text;
    while (width > 0 && rest.size() > 1 && metrics.horizontalAdvance(rest) > width) {
        // The longest start that fits (at least one character), found by
        // halving: a long path must not cost a measurement per character.
        qsizetype fits = 1, tooLong = rest.size();
        while (tooLong - fits > 1) {
            const qsizetype middle = (fits + tooLong) / 2;
            if (metrics.horizontalAdvance(rest.left(middle)) <= width)
                fits = middle;
            else
                tooLong = middle;
        }
        // A break after a blank, comma, slash, dot, dash or underscore in the
        // line's second half reads better than one inside a word (or number).
        qsizetype cut = fits;
        for (qsizetype k = fits; k > fits / 2; --k) {
            const QChar c = rest.at(k - 1);
            const bool inNumber = (c == '.' || c == '-') && rest.at(k).isDigit();
            if ((c == ' ' || c == ',' || c == '/' || c == '.' || c == '-' || c == '_') && !inNumber) {
                cut = k;
                break;
            }
        }
        if (cut > 1 && rest.at(cut).isLowSurrogate())
            --cut;
        lines << escaped(rest.left(cut));
        rest = rest.mid(cut);
    }
    lines << escaped(rest);
    return lines.join("<br>");
}

bool setPictureOption(const std::string& option, const std::string& value)
{
    char* end = nullptr;
    if (option == "--format") {
        bool svg = false, png = false, pdf = false;
        std::size_t start = 0;
        do {
            const std::size_t comma = std::min(value.find(',', start), value.size());
            const std::string one = value.substr(start, comma - start);
            if (one == "svg")
                svg = true;
            else if (one == "png")
                png = true;
            else if (one == "pdf")
                pdf = true;
            else
                return false;
            start = comma + 1;
        } while (start <= value.size());
        writeSvg = svg;
        writePng = png;
        writePdf = pdf;
        return true;
    }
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
    chosenMm = QSizeF(width, height);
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
    fitLegend(view.chart());
    if (afterLayout)
        afterLayout();
    QStringList cut = cutTexts(view);
    // Named as Qt cut them, a few at most: an axis of a hundred crowded
    // names is one line more.
    const qsizetype count = cut.size();
    cut.removeDuplicates();
    if (count == 1)
        std::fprintf(stderr, "nolva-plot: %s: a text did not fit and is cut short: '%s' (a larger --size has room)\n",
                     printablePath(dir + "/" + name).c_str(), printableText(cut[0].toStdString()).c_str());
    else if (count > 1)
        std::fprintf(stderr, "nolva-plot: %s: %lld texts did not fit and are cut short: '%s' (a larger --size has room)\n",
                     printablePath(dir + "/" + name).c_str(), static_cast<long long>(count),
                     printableText(cut.mid(0, 3).join("', '").toStdString(), 600).c_str());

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
    std::vector<std::pair<std::string, QByteArray>> files;
    if (writeSvg)
        files.emplace_back(dir + "/" + name + ".svg", svgBytes.data());
    if (writePng)
        files.emplace_back(dir + "/" + name + ".png", pngBytes.data());
    if (writePdf) {
        const QSizeF mm = chosenMm.isValid() ? chosenMm
                                             : QSizeF(physical.width() * 25.4 / screenDpi, physical.height() * 25.4 / screenDpi);
        files.emplace_back(dir + "/" + name + ".pdf", pdfBytes(view, size, mm));
    }
    bool ok = true;
    for (const auto& [path, bytes] : files) {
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
    QFont font(pictureFamily);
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
