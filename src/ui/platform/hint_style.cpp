/*
 * Answers Qt's query for the tool tip wake-up delay with kHintPauseMs and hands every other hint
 * to QProxyStyle.
 */
#include "ui/platform/hint_style.h"

namespace vimble::ui {

int HintPauseStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                              QStyleHintReturn* return_data) const {
    if (hint == QStyle::SH_ToolTip_WakeUpDelay)
        return kHintPauseMs;
    return QProxyStyle::styleHint(hint, option, widget, return_data);
}

}  // namespace vimble::ui
