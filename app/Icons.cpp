/*
 * Paints small pictures with QPainter and hands them out as QIcons. The draw functions work on a
 * grid of 16 by 16 units and know nothing of pixels; drawn() supplies the painter, runs one of
 * them at two scales and collects the results. commandIcon() and soundIcon() give that icon to
 * QIcon::fromTheme as the fallback. applicationIcon() asks no theme and paints on a grid of 32
 * units at four sizes. Nothing is kept between calls, so each call paints again.
 */
#include "app/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "app/Resource.h"

namespace {

using Drawing = void (*)(QPainter&);

// A sheet with its top right corner cut off by 3 units. For QRectF(3.5, 1.5, 9, 13) the cut runs
// from (9.5, 1.5) to (12.5, 4.5). The pen and brush set here stay set, so a caller that draws on
// must choose its own again, as drawPrint() does.
void page(QPainter& p, QRectF r)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 3, r.top());
    path.lineTo(r.right(), r.top() + 3);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(Qt::white);
    p.drawPath(path);
}

void drawNew(QPainter& p)
{
    // The half units keep a 1 unit line sharp: centred on 3.5 it covers 3 to 4, exactly one pixel
    // at scale 1 and two at scale 2.
    page(p, QRectF(3.5, 1.5, 9, 13));
}

void drawOpen(QPainter& p)
{
    p.setPen(QPen(QColor(120, 90, 20), 1));
    p.setBrush(QColor(240, 200, 80));
    p.drawRect(QRectF(1.5, 4.5, 12, 9));
    p.setBrush(QColor(250, 225, 120));
    QPolygonF flap({{3.5, 7.5}, {15.5, 7.5}, {13.5, 13.5}, {1.5, 13.5}});
    p.drawPolygon(flap);
}

void drawSave(QPainter& p)
{
    p.setPen(QPen(QColor(20, 30, 90), 1));
    p.setBrush(QColor(60, 80, 170));
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(4.5, 9.5, 7, 5));
}

void drawCut(QPainter& p)
{
    p.setPen(QPen(QColor(40, 40, 40), 1.3));
    p.drawLine(QPointF(4, 1), QPointF(10, 10));
    p.drawLine(QPointF(12, 1), QPointF(6, 10));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(4.5, 12), 2.5, 2.5);
    p.drawEllipse(QPointF(11.5, 12), 2.5, 2.5);
}

void drawCopy(QPainter& p)
{
    page(p, QRectF(1.5, 1.5, 8, 10));
    // Drawn second, so its white fill hides the part of the first sheet that lies under it.
    page(p, QRectF(6.5, 4.5, 8, 10));
}

void drawPaste(QPainter& p)
{
    p.setPen(QPen(QColor(90, 60, 20), 1));
    p.setBrush(QColor(180, 130, 60));
    p.drawRect(QRectF(1.5, 2.5, 10, 12));
    p.setBrush(QColor(220, 220, 220));
    p.drawRect(QRectF(4.5, 1.5, 4, 2));
    page(p, QRectF(7.5, 6.5, 7, 8));
}

void drawPrint(QPainter& p)
{
    page(p, QRectF(4.5, 1.5, 7, 6));
    p.setPen(QPen(QColor(50, 50, 50), 1));
    p.setBrush(QColor(170, 170, 170));
    p.drawRect(QRectF(1.5, 6.5, 13, 6));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 10.5, 7, 4));
}

void drawAbout(QPainter& p)
{
    p.setPen(QPen(QColor(20, 40, 120), 1));
    p.setBrush(QColor(60, 110, 200));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setBold(true);
    // A size in pixels, unlike one in points, does not depend on the screen's resolution; it still
    // follows the painter's scale, giving 22 pixels at scale 2.
    font.setPixelSize(11);
    p.setFont(font);
    p.drawText(QRectF(1.5, 1.5, 13, 13), Qt::AlignCenter, QStringLiteral("?"));
}

void drawSound(QPainter& p)
{
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(90, 90, 90));
    p.drawPolygon(QPolygonF({{1.5, 6.0}, {4.5, 6.0}, {8.5, 2.5}, {8.5, 13.5}, {4.5, 10.0}, {1.5, 10.0}}));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(30, 90, 200), 1.3));
    // Qt counts arc angles in sixteenths of a degree, from three o'clock: this starts at -60
    // degrees and spans 120, a bow open to the left.
    p.drawArc(QRectF(7.0, 4.5, 5.0, 7.0), -60 * 16, 120 * 16);
    p.drawArc(QRectF(7.0, 2.0, 8.0, 12.0), -60 * 16, 120 * 16);
}

QIcon drawn(Drawing draw)
{
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pixmap(16 * scale, 16 * scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        draw(p);
        // Painting has to end before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

QIcon commandIcon(int commandId)
{
    struct Entry {
        int id;
        const char* themeName;
        Drawing draw;
    };
    static const Entry entries[] = {
        {ID_FILE_NEW, "document-new", drawNew},     {ID_FILE_OPEN, "document-open", drawOpen},
        {ID_FILE_SAVE, "document-save", drawSave},  {ID_EDIT_CUT, "edit-cut", drawCut},
        {ID_EDIT_COPY, "edit-copy", drawCopy},      {ID_EDIT_PASTE, "edit-paste", drawPaste},
        {ID_FILE_PRINT, "document-print", drawPrint}, {ID_APP_ABOUT, "help-about", drawAbout},
    };
    for (const Entry& e : entries)
        if (e.id == commandId)
            return QIcon::fromTheme(QString::fromLatin1(e.themeName), drawn(e.draw));
    // A command without a row in the table gets a null icon.
    return QIcon();
}

QIcon soundIcon()
{
    return QIcon::fromTheme(QStringLiteral("audio-volume-high"), drawn(drawSound));
}

QIcon applicationIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The divisor is a floating-point number so that 48 gives 1.5; whole-number division would
        // give 1.
        p.scale(size / 32.0, size / 32.0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 70, 140));
        p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
        // The corner vowels i, a and u, and the triangle between them.
        const QPointF i(7, 8), u(25, 8), a(16, 25);
        p.setPen(QPen(QColor(200, 220, 255), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(QPolygonF({i, u, a}));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 220, 120));
        p.drawEllipse(i, 3.5, 3.5);
        p.setBrush(QColor(240, 90, 80));
        p.drawEllipse(u, 3.5, 3.5);
        p.setBrush(QColor(250, 220, 80));
        p.drawEllipse(a, 3.5, 3.5);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
