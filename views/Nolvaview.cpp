#include "views/Nolvaview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "document/Nolvadoc.h"
#include "model/Agent.h"
#include "model/Synthesiser.h"
#include "views/PaintSurface.h"

int viewCreationCounter = 0;

namespace {

PhonemeInspector& phonemeInspector()
{
    static PhonemeInspector inspector;
    return inspector;
}

char agentLetter(int index)
{
    return static_cast<char>((97 + index) % 256);
}

} // namespace

void setPhonemeInspector(PhonemeInspector inspector)
{
    phonemeInspector() = std::move(inspector);
}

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

void drawPhonemes(Agent& agent, PaintSurface& surface, const PlotFrame& frame, char label)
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

void CVornixView::coveredAgents(int& first, int& end) const
{
    const int n = document ? document->population.getCount() : 0;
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

void CVornixView::OnDraw(PaintSurface& surface)
{
    preparePlot(surface, frame);
    if (!document)
        return;
    int first = 0;
    int end = 0;
    coveredAgents(first, end);
    for (int i = first; i < end; ++i)
        drawPhonemes(document->population.at(i), surface, frame, agentLetter(i));
}

void CVornixView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    OnDraw(painter);
}

QPointF CVornixView::deviceToLogical(QPointF devicePoint) const
{
    return PaintSurface::deviceToLogical(devicePoint, logicalDpiX(), logicalDpiY(), plotOriginX,
                                         plotOriginY);
}

QPointF CVornixView::logicalToDevice(QPointF logicalPoint) const
{
    return PaintSurface::logicalToDevice(logicalPoint, logicalDpiX(), logicalDpiY(), plotOriginX,
                                         plotOriginY);
}

void CVornixView::OnLButtonDown(QPointF devicePoint)
{
    const QPointF logical = deviceToLogical(devicePoint);
    double x = -1.0;
    double y = -1.0;
    frame.deviceToWorld(logical.x(), logical.y(), x, y);
    if (!(y > 0.0 && x > 0.0) || !document)
        return;
    const PhonemePick pick = pickNearestPhoneme(document->population, x, y);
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
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, &CVornixView::printTo);
    dialog.exec();
}
