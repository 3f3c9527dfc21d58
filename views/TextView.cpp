#include "views/TextView.h"

#include <QPainter>
#include <charconv>

#include "document/Nolvadoc.h"
#include "model/Agent.h"
#include "model/VowelSymbol.h"
#include "views/AgentLabel.h"
#include "views/PaintSurface.h"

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
    const QFont textFont = PaintSurface::makeFont(textFaces(), 50);
    const QFont phoneticFont = PaintSurface::makeFont(phoneticFaces(), 70);
    surface.selectFont(textFont);
    surface.setLometricMapping(textOriginX, textOriginY);
    if (!document || document->speakerIndex < 0)
        return;
    CVornixDoc& doc = *document;

    surface.textOut(50, 370, QStringLiteral("Number of agents:"));
    surface.textOut(400, 370, integerText(doc.population().getCount()));
    if (doc.agentCountChange != 0)
        surface.textOut(470, 370, changeText(doc.agentCountChange));

    const QString line = QStringLiteral("Agent-  (   phoneme(s)) said:");
    surface.textOut(50, 300, line);
    surface.textOut(220, 300, integerText(doc.speakerPhonemeCount));
    surface.textOut(170, 300, agentLabelText(agentLetter(doc.speakerIndex)));
    surface.textOut(50, 240, line);
    surface.textOut(220, 240, integerText(doc.hearerPhonemeCount));
    surface.textOut(170, 240, agentLabelText(agentLetter(doc.hearerIndex)));

    // The speaker or hearer may have died in the same command; an index
    // outside the population shows no note.
    if (takeNotice(doc, doc.speakerIndex, nullptr))
        surface.textOut(650, 300, QStringLiteral("(after adding a phoneme.)"));
    int hearerPhonemes = 0;
    if (takeNotice(doc, doc.hearerIndex, &hearerPhonemes)) {
        if (hearerPhonemes == 1)
            surface.textOut(650, 240, QStringLiteral("(after adding a phoneme.)"));
        else
            surface.textOut(650, 240, QStringLiteral("(and added a phoneme.)"));
    }

    if (doc.lastResult == 1)
        surface.textOut(50, 180, QStringLiteral("Recognised."));
    else
        surface.textOut(50, 180, QStringLiteral("Rejected."));
    surface.textOut(50, 130, averageText(doc.averageSuccess));

    surface.selectFont(phoneticFont);
    surface.textOut(615, 312, symbolText(doc.speakerSymbol));
    surface.textOut(615, 252, symbolText(doc.hearerSymbol));
}

void CTextView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    OnDraw(painter);
}
