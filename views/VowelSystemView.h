#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include <optional>

#include "model/Typology.h"
#include "model/VowelSystem.h"
#include "views/PlotFrame.h"

class CVornixDoc;
class PaintSurface;
class QLabel;
class QTableWidget;
class QTimer;

// The category means of a vowel system in the F2'/F1 plane, each as its IPA
// symbol, in the vowel plot's frame; the more agents share a category, the
// darker its symbol.
class CVowelSystemPlot : public QWidget {
    Q_OBJECT
public:
    explicit CVowelSystemPlot(QWidget* parent = nullptr);

    void setMeasurement(const VowelSystemMeasurement* m) { measurement = m; update(); }
    const PlotFrame& plotFrame() const { return frame; }
    void OnDraw(PaintSurface& surface) const;

    QSize sizeHint() const override { return QSize(360, 280); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PlotFrame frame;
    const VowelSystemMeasurement* measurement = nullptr;
};

// View > Vowel System: the categories the population's vowels fall into, as
// a table (symbol, mean F1 and F2' in Bark, share of agents, success) beside
// the plot of their means, and under the table the system beside the world's
// languages (how common it is, the closest ones). It refreshes with the document's views, at most as
// often as measuring a large population allows.
class CVowelSystemView : public QWidget {
    Q_OBJECT
public:
    explicit CVowelSystemView(CVornixDoc* doc, QWidget* parent = nullptr);
    ~CVowelSystemView() override;

    CVornixDoc* GetDocument() const { return document; }
    const VowelSystemMeasurement& measurement() const { return current; }
    QTableWidget* table() const { return categories; }
    CVowelSystemPlot* plot() const { return means; }
    QLabel* typology() const { return worldCaption; }

    // Measures now and shows it.
    void refresh();
    // The category table as the runner's `systems` writes it.
    std::string tsv() const;

    QSize sizeHint() const override { return QSize(820, 360); }

private:
    void viewsChanged();

    CVornixDoc* document;
    VowelSystemMeasurement current;
    QTableWidget* categories = nullptr;
    CVowelSystemPlot* means = nullptr;
    // The world's languages, read once for the window's life.
    std::optional<WorldInventories> world;
    QString worldError;
    QLabel* worldCaption = nullptr;
    QTimer* pending = nullptr;
    QElapsedTimer sinceMeasured;
    int viewListener = 0;
};
