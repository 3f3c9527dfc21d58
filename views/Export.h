#pragma once

#include <QSize>
#include <QString>
#include <functional>
#include <string>

class PaintSurface;
class QPainter;
class QGraphicsView;

// File > Export. Pictures are SVG or PNG by the path's suffix, drawn at the
// size asked for; tables are TSV. A failed export leaves whatever was at the
// path before, and error says why.

using PictureDrawing = std::function<void(QPainter& painter, QSize size)>;

bool exportPicture(const QString& path, QSize size, const PictureDrawing& draw, QString& error);
bool exportText(const QString& path, const std::string& text, QString& error);

// A plot view's drawing, fitted to the picture as it is fitted to a pane.
PictureDrawing plotDrawing(const std::function<void(PaintSurface&)>& onDraw);
// What a graphics view (a chart) shows, scaled to the picture.
PictureDrawing graphicsDrawing(QGraphicsView& view);
