// Printing a vowel-space view: one page, the plot in true size.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "views/Nolvaview.h"
#include "model/Simulation.h"
#include "ViewTestSupport.h"

namespace {

QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// Where the dark run nearest to a pixel lies along a row or column, as the
// centre of the run; -1 when there is none within the window.
double darkRunCentre(const QImage& image, int fixed, int from, int to, bool alongRow)
{
    int first = -1;
    int last = -1;
    for (int i = from; i <= to; ++i) {
        const QRgb c = alongRow ? image.pixel(i, fixed) : image.pixel(fixed, i);
        if (qGray(c) < 128) {
            if (first < 0)
                first = i;
            last = i;
        } else if (first >= 0) {
            break;
        }
    }
    return first < 0 ? -1.0 : (first + last) / 2.0;
}

} // namespace

TEST(VornixViewPrinting, OnePageWithThePlotFortyFiveByFortyMillimetres)
{
    Simulation sim;
    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
    if (pdftoppm.isEmpty() || pdfinfo.isEmpty())
        GTEST_SKIP() << "poppler-utils not installed";

    CVornixDoc doc{sim};
    fillPopulation(doc, 0);
    CVornixView view(&doc);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("plot.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    printer.setFullPage(true);
    view.printTo(&printer);

    const QString info = runTool(pdfinfo, {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();

    // At 254 dpi one pixel is 0.1 mm; the page's top-left corner is the
    // logical point (-80, 500).
    const QString prefix = dir.filePath("page");
    runTool(pdftoppm, {"-r", "254", "-gray", "-singlefile", "-f", "1", "-l", "1", "-x", "0",
                       "-y", "0", "-W", "800", "-H", "620", pdf, prefix});
    const QImage image(prefix + ".pgm");
    ASSERT_FALSE(image.isNull());

    // Frame edges: left at x 150, right at 601, top at y 450, bottom at 49.
    const double left = darkRunCentre(image, 300, 220, 240, true);
    const double right = darkRunCentre(image, 300, 670, 690, true);
    const double top = darkRunCentre(image, 400, 40, 60, false);
    const double bottom = darkRunCentre(image, 400, 440, 460, false);
    EXPECT_NEAR(left, 230.0, 1.5);
    EXPECT_NEAR(right, 681.0, 1.5);
    EXPECT_NEAR(top, 50.0, 1.5);
    EXPECT_NEAR(bottom, 451.0, 1.5);
    EXPECT_NEAR(right - left, 451.0, 1.5);  // 45 mm (the frame reaches right + 1)
    EXPECT_NEAR(bottom - top, 401.0, 1.5);  // 40 mm (and bottom - 1)
}
