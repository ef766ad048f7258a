/*
 * Works out how much room a control's content takes and grows a designed size to it, never below
 * the design. Push buttons are measured from caption and icon; other widgets answer through
 * sizeHint().
 */
#include "ui/main_window/control_fit.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>
#include <algorithm>

namespace vimble::ui {

QSize captionSize(const QAbstractButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    const QSize text = button.fontMetrics().size(Qt::TextShowMnemonic, button.text());
    int width = text.width();
    int height = text.height();
    if (!button.icon().isNull()) {
        // Icon and caption sit side by side: widths add up, the taller one sets the height.
        width += button.iconSize().width() + 4;
        height = std::max(height, button.iconSize().height());
    }
    const QStyle* style = button.style();
    const int margins = style->pixelMetric(QStyle::PM_ButtonMargin, &option, &button) +
                        2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &button);
    return {width + margins, height + margins};
}

QSize fittedSize(const QWidget& control, QSize designed) {
    QSize need = control.sizeHint();
    if (const auto* button = qobject_cast<const QPushButton*>(&control))
        need = captionSize(*button);
    // Each dimension grows alone: 75x25 designed and 90x20 needed give 90x25.
    return designed.expandedTo(need);
}

}  // namespace vimble::ui
