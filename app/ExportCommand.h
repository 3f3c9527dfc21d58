#pragma once

#include <QSize>
#include <QString>
#include <functional>
#include <string>

#include "views/Export.h"

class QWidget;

// What File > Export can write of the thing in front: a picture (SVG or PNG
// at a size the user chooses), a table (TSV), or both.
struct Exportable {
    QString name;             // suggested file name without suffix
    PictureDrawing picture;   // empty: no picture
    QSize screenSize;         // the picture's size on the screen
    std::function<std::string()> table;  // empty: no table
};

// Asks for the file (the kind by its filter) and, for a picture, its size;
// then writes it. Failures are shown in a message box and leave any earlier
// file at that path whole.
void runExport(QWidget* owner, const Exportable& what);

// The size question on its own: a dialog with width and height in pixels.
// False when the user cancelled.
bool askPictureSize(QWidget* owner, QSize& size);
