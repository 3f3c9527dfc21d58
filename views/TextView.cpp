#include "views/TextView.h"

#include <QPainter>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "document/Nolvadoc.h"
#include "model/Agent.h"
#include "model/VowelSymbol.h"
#include "views/AgentLabel.h"
#include "views/PaintSurface.h"
#include "views/PlotFrame.h"

namespace {

constexpr int textOriginX = 0;
constexpr int textOriginY = 400;

QString integerText(int value)
{
    char text[16];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    (void)ec;
    return QString::fromLatin1(text, static_cast<int>(end - text));
}

// "(%+d)"
QString changeText(int value)
{
    QString text = integerText(value);
    if (value >= 0)
        text.prepend(QLatin1Char('+'));
    return QLatin1Char('(') + text + QLatin1Char(')');
}

// "Average success: %.2f", with a point whatever the locale.
QString averageText(double value)
{
    char text[64];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    if (ec != std::errc())
        return QStringLiteral("Average success: ");
    return QStringLiteral("Average success: ") +
           QString::fromLatin1(text, static_cast<int>(end - text));
}

// The stored symbol is the phonetic font's 8-bit code; it is drawn as the
// IPA character that code stands for.
QString symbolText(char code)
{
    const char32_t symbol = vowelSymbolUnicode(code);
    if (symbol == 0)
        return {};
    return QString::fromUcs4(&symbol, 1);
}

// The added-phoneme notice of the agent at index, taken (and so cleared);
// false for an index that no longer lies within the population.
bool takeNotice(CVornixDoc& doc, int index, int* phonemeCount)
{
    if (index < 0 || index >= doc.population().getCount())
        return false;
    Phoneme added;
    const bool taken = doc.takeAddedPhoneme(index, added);
    if (phonemeCount)
        *phonemeCount = doc.population().at(index).phonemeCount();
    return taken;
}

} // namespace

CTextView::CTextView(CVornixDoc* doc, QWidget* parent) : QWidget(parent), document(doc)
{
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
}

CTextView::~CTextView() = default;

QStringList CTextView::textFaces()
{
    return {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")};
}

QStringList CTextView::phoneticFaces()
{
    return {QStringLiteral("SilSophia IPA93"), QStringLiteral("Doulos SIL"),
            QStringLiteral("Charis SIL")};
}

void CTextView::OnDraw(QPainter& painter)
{
    PaintSurface surface(painter);
    OnDraw(surface);
}

void CTextView::OnDraw(PaintSurface& surface)
{
    OnDraw(surface, QSizeF());
}

namespace {

// Space between two texts of a line, in logical units (a blank of the 5 mm
// font is about 14).
constexpr double textGap = 16.0;
// The transcript's rows and where its texts start.
constexpr int leftMargin = 50;
constexpr int rightMargin = 50;
constexpr int bottomOfText = 70;

struct Piece {
    double x;
    int y;
    QString text;
    bool phonetic;
};

}  // namespace

void CTextView::OnDraw(PaintSurface& surface, QSizeF pane)
{
    const QFont textFont = PaintSurface::makeFont(textFaces(), 50);
    const QFont phoneticFont = PaintSurface::makeFont(phoneticFaces(), 70);
    const QPaintDevice* device = surface.painter().device();
    const QFontMetricsF textMetrics(textFont, device);
    const QFontMetricsF phoneticMetrics(phoneticFont, device);
    const auto width = [&](const QString& text, bool phonetic) {
        return (phonetic ? phoneticMetrics : textMetrics).horizontalAdvance(text);
    };

    std::vector<Piece> pieces;
    double widest = 0.0;
    if (document && document->speakerIndex >= 0) {
        CVornixDoc& doc = *document;
        // Each text starts where the one before it ends, with a gap, and not
        // before the place the transcript has always given it.
        const auto after = [&](const Piece& p, double least) {
            return std::max(least, p.x + width(p.text, p.phonetic) + textGap);
        };
        pieces.push_back({leftMargin, 370, QStringLiteral("Number of agents:"), false});
        pieces.push_back({after(pieces.back(), 400), 370, integerText(doc.population().getCount()), false});
        if (doc.agentCountChange != 0)
            pieces.push_back({after(pieces.back(), 470), 370, changeText(doc.agentCountChange), false});

        const auto gameLine = [&](int y, int index, int phonemes) {
            pieces.push_back({leftMargin, y,
                              QStringLiteral("Agent-%1 (%2 phoneme(s)) said:")
                                  .arg(agentName(index), integerText(phonemes)),
                              false});
        };
        gameLine(300, doc.speakerIndex, doc.speakerPhonemeCount);
        const Piece speakerLine = pieces.back();
        gameLine(240, doc.hearerIndex, doc.hearerPhonemeCount);
        const Piece hearerLine = pieces.back();
        // The symbols stand in one column after the longer line, their tops
        // 12 units above their lines' tops; the notes follow them.
        const double symbolX = std::max(after(speakerLine, 615), after(hearerLine, 615));
        const QString speakerSymbol = symbolText(doc.speakerSymbol);
        const QString hearerSymbol = symbolText(doc.hearerSymbol);
        const double noteX = std::max(650.0, symbolX + std::max(width(speakerSymbol, true), width(hearerSymbol, true)) +
                                                 textGap);

        // The speaker or hearer may have died in the same command; an index
        // outside the population shows no note.
        if (takeNotice(doc, doc.speakerIndex, nullptr))
            pieces.push_back({noteX, 300, QStringLiteral("(after adding a phoneme.)"), false});
        int hearerPhonemes = 0;
        if (takeNotice(doc, doc.hearerIndex, &hearerPhonemes))
            pieces.push_back({noteX, 240,
                              hearerPhonemes == 1 ? QStringLiteral("(after adding a phoneme.)")
                                                  : QStringLiteral("(and added a phoneme.)"),
                              false});
        pieces.push_back({leftMargin, 180, doc.lastResult == 1 ? QStringLiteral("Recognised.") : QStringLiteral("Rejected."),
                          false});
        pieces.push_back({leftMargin, 130, averageText(doc.averageSuccess), false});
        pieces.push_back({symbolX, 312, speakerSymbol, true});
        pieces.push_back({symbolX, 252, hearerSymbol, true});
        // The scale is kept for the widest transcript these lines can make,
        // note included, so it does not jump when a note comes and goes.
        widest = noteX + width(QStringLiteral("(after adding a phoneme.)"), false);
        for (const Piece& p : pieces)
            widest = std::max(widest, p.x + width(p.text, p.phonetic));
    }

    if (pane.width() > 0.0 && pane.height() > 0.0 && widest > 0.0 && !plotsAtActualSize()) {
        const double dpiX = device ? device->logicalDpiX() : 96.0;
        const double dpiY = device ? device->logicalDpiY() : 96.0;
        const double boxWidth = (widest + rightMargin) * dpiX / PaintSurface::unitsPerInch;
        const double boxHeight = (textOriginY - bottomOfText) * dpiY / PaintSurface::unitsPerInch;
        Placement placement;
        placement.zoom = std::min({pane.width() / boxWidth, pane.height() / boxHeight, maxPlotTextZoom});
        placement.textZoom = placement.zoom;
        surface.setPlacement(placement);
    }
    surface.selectFont(textFont);
    surface.setLometricMapping(textOriginX, textOriginY);
    for (const Piece& p : pieces) {
        if (p.phonetic)
            continue;
        surface.textOut(static_cast<int>(std::lround(p.x)), p.y, p.text);
    }
    surface.selectFont(phoneticFont);
    for (const Piece& p : pieces)
        if (p.phonetic)
            surface.textOut(static_cast<int>(std::lround(p.x)), p.y, p.text);
}

void CTextView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    PaintSurface surface(painter);
    OnDraw(surface, QSizeF(size()));
}
