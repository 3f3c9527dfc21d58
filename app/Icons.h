#pragma once

#include <QIcon>

// The toolbar's pictures, by command identifier: the desktop theme's icon when
// there is one, else a small drawing of our own, so the buttons never turn into
// bare text.
QIcon commandIcon(int commandId);

// The program's icon: the vowel triangle.
QIcon applicationIcon();

// The loudspeaker of the Sound Each Game switch.
QIcon soundIcon();
