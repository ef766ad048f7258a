/*
 * Ties F1 in one window to the help system, looking up the topic from the focus at the moment of
 * the key press.
 */
#include "ui/help/help_key.h"

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include "ui/help/help_context.h"
#include "ui/help/help_system.h"

namespace vimble::ui {

void installHelpKey(QWidget& window, HelpSystem& help) {
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), &window);
    f1->setContext(Qt::WindowShortcut);
    QObject::connect(f1, &QShortcut::activated, &window, [&window, &help] {
        const QWidget* focused = QApplication::focusWidget();
        // With no focus, or focus in another window, the search starts at this window, so F1 never
        // shows another window's topic.
        if (focused == nullptr || (focused != &window && !window.isAncestorOf(focused)))
            focused = &window;
        help.showContext(helpContextFor(focused));
    });
}

}  // namespace vimble::ui
