#pragma once
// Hints (tool tips) appear only after the pointer has rested on a control for
// four seconds, so they do not get in the way of practised users.

#include <QProxyStyle>

namespace vimble::ui {

inline constexpr int kHintPauseMs = 4000;

// The application style with the hint pause changed; everything else is the
// platform's own style.
class HintPauseStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* return_data = nullptr) const override;
};

}  // namespace vimble::ui
