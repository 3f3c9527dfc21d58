/*
 * Draws one half of the population's vowels in the F2'/F1 plane and answers hovering, clicking and
 * printing on that plot. Painting, printing and preview all end in the same OnDraw, which hands
 * the agents of the pane's half to one of two drawing helpers, chosen by a label setting that the
 * views share. Both helpers clear a vowel's new and used flags as they draw it, so drawing changes
 * the agents it is given. Hovering looks for a vowel under the pointer within the pane's own half,
 * while a click takes the nearest vowel of the whole population and passes it to a callback
 * installed from outside.
 */
#include "views/Nolvaview.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolTip>

#include "document/Nolvadoc.h"
#include "model/Agent.h"
#include "model/Synthesiser.h"
#include "model/VowelSymbol.h"
#include "views/AgentLabel.h"
#include "views/GameMark.h"
#include "views/PaintSurface.h"

// Numbers the views in order of construction, and the parity of that number decides which half a
// view shows. The first view gets 0 and shows the second half, the next gets 1 and shows the
// first, so creating an extra view swaps the halves of those made after it.
int viewCreationCounter = 0;

namespace {

// The callback sits in a function-local static, so it is constructed on first use and can be set
// during start-up regardless of the order in which other files' globals are initialised.
PhonemeInspector& phonemeInspector()
{
    static PhonemeInspector inspector;
    return inspector;
}

} // namespace

namespace {

VowelLabels labelsChosen = VowelLabels::AgentLetter;

// Categories, most shared first, in colours apart from each other; a vowel
// the measurement left out (a sampled population) in grey.
QColor categoryColour(int category)
{
    static const QColor colours[] = {
        QColor(31, 119, 180), QColor(255, 127, 14), QColor(44, 160, 44), QColor(214, 39, 40),
        QColor(148, 103, 189), QColor(140, 86, 75), QColor(227, 119, 194), QColor(188, 189, 34),
        QColor(23, 190, 207), QColor(0, 0, 128), QColor(128, 128, 0), QColor(0, 128, 128),
    };
    if (category < 0)
        return QColor(150, 150, 150);
    // Past the twelfth category the colours repeat: category 13 gets colour 1, the same orange as
    // category 1.
    return colours[static_cast<std::size_t>(category) % std::size(colours)];
}

// An agent's vowels by their categories: the category's symbol in the
// colours of the new and used flags, or a dot in the category's colour.
// Clears both flags, as the letters do.
void drawCategories(Agent& agent, const std::vector<int>& categories, const VowelSystemMeasurement& m,
                    PaintSurface& surface, const PlotFrame& frame, bool dots)
{
    const Placement& place = surface.placement();
    const double cell = surface.textCell(30);
    const QColor previous = surface.textColour();
    QPainter& p = surface.painter();
    // The flags are read and cleared before the test for a place in the plot, so a vowel that is
    // skipped there loses its flags too. With dots they are cleared as well, although the dot's
    // colour doesn't show them.
    for (int j = 0; j < agent.phonemeCount(); ++j) {
        Phoneme& phoneme = agent.phonemes.at(j);
        const int red = phoneme.newFlag ? 180 : 0;
        const int green = phoneme.usedFlag ? 180 : 0;
        phoneme.newFlag = 0;
        phoneme.usedFlag = 0;
        // A list shorter than the agent's vowels, the empty one included, gives -1 for the rest: a
        // grey dot or a question mark.
        const int category = j < static_cast<int>(categories.size()) ? categories[static_cast<std::size_t>(j)] : -1;
        const FormantVector& formants = agent.formants.at(j);
        int x = 0;
        int y = 0;
        if (!frame.markerPoint(barkF2Prime(formants), barkF1(formants), x, y))
            continue;
        if (dots) {
            // Where the middle of a letter would be, so a click finds it.
            p.save();
            p.setPen(Qt::NoPen);
            p.setBrush(categoryColour(category));
            // Logical y grows upwards, so subtracting moves the centre down into the letter's
            // cell. Dividing by the stretch cancels the plot's scaling and keeps the dot round on
            // the screen.
            p.drawEllipse(QPointF(x + cell * 0.3 / place.stretchX, y - cell * 0.5 / place.stretchY),
                          cell * 0.2 / place.stretchX, cell * 0.2 / place.stretchY);
            p.restore();
            continue;
        }
        const char32_t symbol =
            category >= 0 ? vowelSymbolUnicode(m.categories[static_cast<std::size_t>(category)].symbol) : 0;
        surface.setTextColour(QColor(red, green, 0));
        const BackgroundMode mode = surface.setBackgroundMode(BackgroundMode::Transparent);
        surface.textOut(x, y, symbol != 0 ? QString::fromUcs4(&symbol, 1) : QStringLiteral("?"));
        surface.setBackgroundMode(mode);
    }
    surface.setTextColour(previous);
}

}  // namespace

// Only stores the choice; a view shows it the next time it is painted, so the caller has to ask
// for that repaint.
void setVowelLabels(VowelLabels labels)
{
    labelsChosen = labels;
}

VowelLabels vowelLabels()
{
    return labelsChosen;
}

// An empty inspector turns clicks off, since OnLButtonDown tests for one before calling it.
void setPhonemeInspector(PhonemeInspector inspector)
{
    phonemeInspector() = std::move(inspector);
}

// Compares squared distances, which saves the root. A vowel 6 Bark away on one axis and 8 on the
// other gives 36 + 64 = 100, which is not below the limit, so it isn't picked. At equal distances
// the earlier agent and vowel win, because only a strictly smaller distance replaces the pick.
PhonemePick pickNearestPhoneme(const Array<Agent>& population, double f2Prime, double f1)
{
    PhonemePick pick;
    double best = 100.0;  // squared Bark: nothing at 10 Bark or more
    for (int i = 0; i < population.getCount(); ++i) {
        const Agent& agent = population.at(i);
        for (int j = 0; j < agent.phonemeCount(); ++j) {
            const FormantVector& formants = agent.formants.at(j);
            const double dy = f1 - barkF1(formants);
            const double dx = f2Prime - barkF2Prime(formants);
            const double d = dy * dy + dx * dx;
            if (d < best) {
                best = d;
                pick.agent = i;
                pick.phoneme = j;
            }
        }
    }
    return pick;
}

// A new vowel is drawn in dark red, a used one in dark green, one that is both in dark yellow
// (180, 180, 0) and the rest in black. As the flags are cleared here, drawing the same agent again
// without a game in between gives black labels.
void drawPhonemes(Agent& agent, PaintSurface& surface, const PlotFrame& frame, const QString& label)
{
    const QColor previous = surface.setTextColour(QColor(0, 0, 0));
    for (int j = 0; j < agent.phonemeCount(); ++j) {
        Phoneme& phoneme = agent.phonemes.at(j);
        const int red = phoneme.newFlag ? 180 : 0;
        phoneme.newFlag = 0;
        const int green = phoneme.usedFlag ? 180 : 0;
        phoneme.usedFlag = 0;
        surface.setTextColour(QColor(red, green, 0));
        const FormantVector& formants = agent.formants.at(j);
        frame.drawMarker(surface, barkF2Prime(formants), barkF1(formants), label);
    }
    surface.setTextColour(previous);
}

// An opaque paint event means Qt doesn't erase the background first, so paintEvent must fill the
// whole widget itself.
CVornixView::CVornixView(CVornixDoc* doc, QWidget* parent)
    : QWidget(parent), document(doc),
      frame(150, 450, 600, 50, 17.0, 8.0, 8.0, 1.0, 2.0, 1.0, "F2'(Bark)", "F1(Bark)")
{
    instanceNumber = viewCreationCounter;
    ++viewCreationCounter;
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
}

CVornixView::~CVornixView() = default;

// Gives a half-open range [first, end). With an odd count the second half takes the extra agent: 5
// agents split into 0 to 1 and 2 to 4, and a single agent leaves the first half empty. Without a
// document both ends are 0, so loops over the range do nothing.
void CVornixView::coveredAgents(int& first, int& end) const
{
    const int n = document ? document->population().getCount() : 0;
    const int h = n / 2;
    if (instanceNumber % 2 != 0) {
        first = 0;
        end = h;
    } else {
        first = h;
        end = n;
    }
}

void CVornixView::OnDraw(QPainter& painter)
{
    PaintSurface surface(painter);
    OnDraw(surface);
}

// The plot is prepared before the document is tested, so a view without one still gets that far.
// The rings of the last game come last, to lie over the labels.
void CVornixView::OnDraw(PaintSurface& surface)
{
    preparePlot(surface, frame);
    if (!document)
        return;
    int first = 0;
    int end = 0;
    coveredAgents(first, end);
    if (labelsChosen == VowelLabels::AgentLetter) {
        for (int i = first; i < end; ++i)
            document->showAgent(i, [&](Agent& agent) { drawPhonemes(agent, surface, frame, agentName(i)); });
    } else {
        // While the games go on, the measurement may be a few games old: an
        // agent whose vowels have changed since is drawn without categories
        // until the next one.
        const VowelSystemMeasurement& m =
            document->latestMeasurement().get(*document, LatestMeasurement::Clock::now());
        // Guards the lookup by agent index below: after births or deaths the measurement may hold
        // a different number of agents than the population.
        const bool sameAgents = m.categoryOfVowel.size() == static_cast<std::size_t>(document->population().getCount());
        if (labelsChosen == VowelLabels::CategorySymbol)
            surface.selectFont(PaintSurface::makeFont(
                {QStringLiteral("Doulos SIL"), QStringLiteral("Charis SIL"), QStringLiteral("DejaVu Sans")},
                surface.textCell(30)));
        // Static, so that a pointer to it stays valid wherever the lambda is run. It stands in
        // when the measurement doesn't fit the agent, and then every vowel counts as having no
        // category.
        static const std::vector<int> none;
        for (int i = first; i < end; ++i)
            document->showAgent(i, [&](Agent& agent) {
                const std::vector<int>* categories = &none;
                if (sameAgents && m.categoryOfVowel[static_cast<std::size_t>(i)].size() ==
                                      static_cast<std::size_t>(agent.phonemeCount()))
                    categories = &m.categoryOfVowel[static_cast<std::size_t>(i)];
                drawCategories(agent, *categories, m, surface, frame, labelsChosen == VowelLabels::CategoryDots);
            });
    }
    drawGameMarkVowels(surface, frame, document, first, end);
}

// Follows the same split as the drawing: with 10 agents the second half names agents 5 and 9 as
// its ends and gives (5) as the count.
QString CVornixView::caption() const
{
    int first = 0;
    int end = 0;
    coveredAgents(first, end);
    const QString half = instanceNumber % 2 != 0 ? tr("First half") : tr("Second half");
    if (end <= first)
        return tr("%1: no agents").arg(half);
    if (end - first == 1)
        return tr("%1: agent %2").arg(half, agentName(first));
    return tr("%1: agents %2 to %3 (%4)")
        .arg(half, agentName(first), agentName(end - 1))
        .arg(end - first);
}

void CVornixView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    {
        // The surface lives only inside this block; the caption after it is laid out in the
        // widget's own pixels.
        PaintSurface surface(painter);
        surface.setPlacement(plotPlacement(*this));
        OnDraw(surface);
    }
    // Which half of the population this pane shows; on the screen only, in
    // the top-left corner, where the plot leaves room.
    QFont font = painter.font();
    // The caption grows with the pane within limits: 220 pixels of height give a 10 pixel font,
    // 440 would give 20 but stop at 13.
    font.setPixelSize(std::clamp(height() / 22, 9, 13));
    painter.setFont(font);
    painter.setPen(QColor(90, 90, 90));
    painter.drawText(rect().adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignTop, caption());
}

// Must use the same placement and origin as paintEvent, or the pointer would no longer match what
// is drawn. The function below is its inverse and depends on the same values.
QPointF CVornixView::deviceToLogical(QPointF devicePoint) const
{
    return PaintSurface::deviceToLogical(devicePoint, logicalDpiX(), logicalDpiY(), plotOriginX,
                                         plotOriginY, plotPlacement(*this));
}

QPointF CVornixView::logicalToDevice(QPointF logicalPoint) const
{
    return PaintSurface::logicalToDevice(logicalPoint, logicalDpiX(), logicalDpiY(), plotOriginX,
                                         plotOriginY, plotPlacement(*this));
}

PhonemePick CVornixView::vowelUnder(QPointF devicePoint) const
{
    PhonemePick pick;
    if (!document)
        return pick;
    // A marker letter hangs right and down from its point: about half as wide
    // as its 30-unit cell is high.
    const Placement placement = plotPlacement(*this);
    const double cellX = 30.0 * logicalDpiX() / PaintSurface::unitsPerInch * placement.textZoom;
    const double cellY = 30.0 * logicalDpiY() / PaintSurface::unitsPerInch * placement.textZoom;
    // The box reaches 2 pixels past the letter so that small letters can still be hit. For a cell
    // of 20 by 20 pixels its centre lies 6 right and 10 down from the marker's corner, and it
    // reaches 9 pixels sideways and 12 up and down.
    const double reachX = cellX * 0.35 + 2.0;
    const double reachY = cellY * 0.5 + 2.0;
    double best = 0.0;
    int first = 0;
    int end = 0;
    coveredAgents(first, end);
    for (int i = first; i < end; ++i) {
        const Agent& agent = document->population().at(i);
        for (int j = 0; j < agent.phonemeCount(); ++j) {
            const FormantVector& formants = agent.formants.at(j);
            int x = 0;
            int y = 0;
            frame.markerPoint(barkF2Prime(formants), barkF1(formants), x, y);
            const QPointF corner = logicalToDevice(QPointF(x, y));
            const double dx = devicePoint.x() - (corner.x() + cellX * 0.3);
            // Device y grows downwards, so the half cell is added here, where drawing in logical
            // units subtracts it.
            const double dy = devicePoint.y() - (corner.y() + cellY * 0.5);
            if (dx < -reachX || dx > reachX || dy < -reachY || dy > reachY)
                continue;
            const double d = dx * dx + dy * dy;
            // The test for a negative agent accepts the first hit whatever its distance, so the
            // starting value of best doesn't matter. Where letters overlap, the one whose centre
            // is nearest wins.
            if (pick.agent < 0 || d < best) {
                best = d;
                pick.agent = i;
                pick.phoneme = j;
            }
        }
    }
    return pick;
}

// Returns an empty text when the pick names no existing agent or vowel, which event() takes as
// nothing to show.
QString CVornixView::vowelToolTip(const PhonemePick& pick) const
{
    if (!document || pick.agent < 0 || pick.agent >= document->population().getCount())
        return {};
    const Agent& agent = document->population().at(pick.agent);
    if (pick.phoneme < 0 || pick.phoneme >= agent.phonemeCount())
        return {};
    const Phoneme& phoneme = agent.phonemes.at(pick.phoneme);
    const FormantVector& formants = agent.formants.at(pick.phoneme);
    const char32_t symbol = vowelSymbolUnicode(vowelSymbol(phoneme));
    QString text = agentNames() == AgentNames::Number
                       ? QStringLiteral("Agent %1, vowel %2").arg(pick.agent).arg(pick.phoneme)
                       : QStringLiteral("Agent %1 (%2), vowel %3")
                             .arg(agentLabelText(agentLetter(pick.agent)))
                             .arg(pick.agent)
                             .arg(pick.phoneme);
    if (symbol != 0)
        text += QStringLiteral(": ") + QString::fromUcs4(&symbol, 1);
    text += QStringLiteral("\nF1 %1 Bark, F2' %2 Bark")
                .arg(QString::number(barkF1(formants), 'f', 2))
                .arg(QString::number(barkF2Prime(formants), 'f', 2));
    text += QStringLiteral("\nSuccess: %1 of %2 games").arg(phoneme.successCount).arg(phoneme.useCount);
    return text;
}

bool CVornixView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = vowelToolTip(vowelUnder(help->pos()));
        // Away from the vowels, a tip still open from an earlier one is hidden, so it can't
        // describe the wrong place.
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, this);
        }
        return true;
    }
    return QWidget::event(event);
}

void CVornixView::OnLButtonDown(QPointF devicePoint)
{
    const QPointF logical = deviceToLogical(devicePoint);
    // Starting at -1 makes the test below fail if the conversion leaves the values untouched.
    // Written as a negated "greater than", that test also rejects NaN.
    double x = -1.0;
    double y = -1.0;
    frame.deviceToWorld(logical.x(), logical.y(), x, y);
    if (!(y > 0.0 && x > 0.0) || !document)
        return;
    const PhonemePick pick = pickNearestPhoneme(document->population().agents(), x, y);
    if (pick.agent < 0 || !phonemeInspector())
        return;
    phonemeInspector()(this, *document, pick);
}

void CVornixView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->position());
    QWidget::mousePressEvent(event);
}

// Also the slot that the preview calls whenever it needs the page. It sets no placement, since
// that is fitted to the widget and not to the paper.
void CVornixView::printTo(QPrinter* printer)
{
    if (!printer)
        return;
    QPainter painter;
    if (!painter.begin(printer))
        return;
    OnDraw(painter);
    painter.end();
}

// Without a printer from the caller a local one serves; it is declared before the dialog so that
// it outlives it. The page range is fixed at 1 to 1 because the plot is a single page.
void CVornixView::print(QPrinter* printer)
{
    QPrinter own(QPrinter::HighResolution);
    if (!printer)
        printer = &own;
    printer->setFromTo(1, 1);
    QPrintDialog dialog(printer, this);
    dialog.setMinMax(1, 1);
    if (dialog.exec() != QDialog::Accepted)
        return;
    printTo(printer);
}

void CVornixView::printPreview(QPrinter* printer)
{
    QPrinter own(QPrinter::HighResolution);
    if (!printer)
        printer = &own;
    QPrintPreviewDialog dialog(printer, this);
    // The dialog does no drawing of its own: it asks for the page through this signal while exec()
    // runs, and the local printer stays alive until that returns.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, &CVornixView::printTo);
    dialog.exec();
}
