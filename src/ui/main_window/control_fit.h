#pragma once
// Controls at their designed sizes, grown where the font asks for more: a
// caption in a 12-point font, or a bold one, needs more room than the
// design gave it, and a caption that is cut off is not read.

#include <QSize>

class QAbstractButton;
class QWidget;

namespace vimble::ui {

// What a button needs for its glyph and caption, without the minimum width
// some styles give every dialog button.
QSize captionSize(const QAbstractButton& button);

// The designed size, or more where the control's content needs it: buttons
// by their captions, other controls by their size hints.
QSize fittedSize(const QWidget& control, QSize designed);

}  // namespace vimble::ui
