#pragma once

#include <QFont>
#include <QSize>

#include <functional>
#include <string>
#include <vector>

#include "views/PictureFont.h"

class QChart;
class QChartView;

// Writing the plot program's pictures. Each picture is drawn into memory and
// written through the shared file replacement (a new file renamed over the
// old one), so a failure leaves the earlier picture as it was. A symbolic
// link where a picture goes is refused rather than followed (plots/ is the
// program's own folder; a link planted there must not redirect a write), as
// is anything that is not a regular file.

inline constexpr QSize defaultPictureSize(960, 600);
// The text size of every picture, in pixels of the default size.
inline constexpr int fontPixels = 15;

// The font of every picture's text, at a size in pixels.
QFont pictureFont(int pixels = fontPixels, bool bold = false);
// A chart with the pictures' title font and its legend below, not animated.
QChart* newChart(const QString& title);

// The width the pictures are laid out at, in pixels (a small picture is laid
// out as a large one and drawn smaller).
int pictureLayoutWidth(QSize size = defaultPictureSize);

// A label as Qt Charts draws it: Qt reads every label, legend entry and
// title as rich text, so the text is escaped (a file named "<b>x" shows as
// it is named and loads nothing); where it is wider than `width` pixels in
// `font` it is broken into lines, after a blank, comma, slash or dot where one
// is near, because Qt would otherwise cut it short with "...".
QString labelHtml(const QString& text, const QFont& font, double width = -1);
// The width of a text in font, in pixels.
double labelWidth(const QString& text, const QFont& font);
// The text a label's rich text shows.
QString labelText(const QString& html);

// --format LIST (the files of each picture: svg, png and pdf, separated by
// commas; svg,png by default), --dpi N (the PNG's resolution; 96 by default, the PNG grows with it) and
// --size WxH (the picture's size in mm; 254x159 by default, which is 960 x
// 600 pixels at 96 dpi). False when the value is out of range.
bool setPictureOption(const std::string& option, const std::string& value);

// Makes DIR/plots (or checks it): false with error when it is not a folder
// of its own.
bool preparePictureFolder(const std::string& dir, std::string& error);

// Lays the view out at size, calls afterLayout (for labels placed on the
// scene), and writes dir/name.svg, .png and .pdf as --format chose, adding
// them to written.
// False with error ("PATH: why") when either cannot be written. A text Qt
// still cut short is named on standard error: a label is never cut
// silently.
bool savePictures(QChartView& view, const std::string& dir, const std::string& name,
                  std::vector<std::string>& written, std::string& error,
                  const std::function<void()>& afterLayout = {}, QSize size = defaultPictureSize);
