#pragma once

#include <QImage>
#include <QPainter>
#include <vector>

#include "document/Nolvadoc.h"
#include "model/Agent.h"
#include "model/Simulation.h"
#include "views/PaintSurface.h"

// A document with n agents at known places, each with the given phonemes
// (position, height, rounding), all flags clear.
struct Articulation {
    double position;
    double height;
    double rounding;
};

inline void fillPopulation(CVornixDoc& doc, int n, const std::vector<Articulation>& vowels = {})
{
    Simulation& sim = doc.simulation();
    sim.params = Parameters{};
    sim.random.setState(1);
    Array<Agent> agents;
    for (int i = 0; i < n; ++i) {
        Agent agent(sim);
        agent.posX = i % 10;
        agent.posY = i / 10;
        for (const Articulation& v : vowels)
            agent.addPhoneme('a', v.position, v.height, v.rounding);
        for (int j = 0; j < agent.phonemeCount(); ++j) {
            agent.phonemes.at(j).newFlag = 0;
            agent.phonemes.at(j).usedFlag = 0;
        }
        agent.phonemeAdded = 0;
        agents.append(agent);
    }
    const bool modified = doc.IsModified();
    doc.loadPopulation(agents);
    doc.SetModifiedFlag(modified);
}

// An image in which one pixel is 0.1 mm (254 dots per inch), so a logical
// point (x, y) of the plots lands on pixel (x + 80, 500 - y).
inline QImage lometricImage(int width = 800, int height = 620)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.setDotsPerMeterX(10000);
    image.setDotsPerMeterY(10000);
    image.fill(Qt::white);
    return image;
}

// Draws a view's OnDraw into an image and records its texts.
template <typename View>
std::vector<TextRecord> recordDrawing(View& view, QImage* into = nullptr)
{
    QImage scratch = lometricImage();
    QImage& image = into ? *into : scratch;
    std::vector<TextRecord> texts;
    QPainter painter(&image);
    {
        PaintSurface surface(painter);
        surface.recordTextTo(&texts);
        view.OnDraw(surface);
    }
    painter.end();
    return texts;
}

// The texts drawn in a given colour with a transparent background: the
// markers of the plot views.
inline std::vector<TextRecord> markersOf(const std::vector<TextRecord>& texts)
{
    std::vector<TextRecord> markers;
    for (const TextRecord& t : texts)
        if (t.background == BackgroundMode::Transparent)
            markers.push_back(t);
    return markers;
}
