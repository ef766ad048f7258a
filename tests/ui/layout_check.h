#pragma once
// What a user would see as a broken layout: two controls on top of each
// other, or a caption that does not fit its control. Checked over every
// control shown in a window, as it stands.

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QWidget>
#include <string>
#include <vector>

#include "ui/view_pane/view_area.h"

namespace vimble::ui::testing {

inline std::string describe(const QWidget* w) {
    std::string name = w->objectName().toStdString();
    if (name.empty())
        name = w->metaObject()->className();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        name += " \"" + b->text().toStdString() + "\"";
    else if (const auto* l = qobject_cast<const QLabel*>(w))
        name += " \"" + l->text().toStdString() + "\"";
    const QRect g = w->geometry();
    return name + " at " + std::to_string(g.x()) + "," + std::to_string(g.y()) + " " +
           std::to_string(g.width()) + "x" + std::to_string(g.height());
}

// Whether the text of a control has the room it asks for. Labels that wrap
// need the height their text takes at their width.
inline bool captionFits(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return true;
        if (label->wordWrap())
            return label->heightForWidth(label->width()) <= label->height() &&
                   label->minimumSizeHint().width() <= label->width();
        return label->sizeHint().width() <= label->width() &&
               label->sizeHint().height() <= label->height();
    }
    if (const auto* button = qobject_cast<const QPushButton*>(w)) {
        // Styles give dialog buttons a least width beyond their caption's;
        // what matters is that the caption and the glyph are inside.
        const QSize caption = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        const int glyph = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        return caption.width() + glyph + 8 <= button->width() &&
               caption.height() + 4 <= button->height();
    }
    if (qobject_cast<const QAbstractButton*>(w) != nullptr ||
        qobject_cast<const QComboBox*>(w) != nullptr) {
        const QSize hint = w->sizeHint();
        return hint.width() <= w->width() && hint.height() <= w->height();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
        // The numbers scroll in their boxes; a line of the font must fit.
        return edit->minimumSizeHint().height() <= edit->height();
    }
    if (const auto* tabs = qobject_cast<const QTabBar*>(w)) {
        // Every tab whole, none behind the scroll buttons.
        for (int i = 0; i < tabs->count(); ++i)
            if (!tabs->rect().contains(tabs->tabRect(i)))
                return false;
    }
    return true;
}

// The problems among the visible controls below `root`: captions cut, and
// siblings that overlap. The scroll bars lie on the view area by design.
inline std::vector<std::string> layoutProblems(const QWidget* root) {
    std::vector<std::string> problems;
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    for (const QWidget* w : all) {
        if (!w->isVisibleTo(root) || w->isWindow())
            continue;
        if (!captionFits(w))
            problems.push_back("cut: " + describe(w));
    }
    std::vector<const QWidget*> parents{root};
    for (const QWidget* w : all)
        parents.push_back(w);
    for (const QWidget* parent : parents) {
        if (!parent->isVisibleTo(root) && parent != root)
            continue;
        std::vector<const QWidget*> kids;
        for (const QObject* o : parent->children()) {
            const auto* w = qobject_cast<const QWidget*>(o);
            if (w != nullptr && !w->isWindow() && w->isVisibleTo(root) && !w->geometry().isEmpty())
                kids.push_back(w);
        }
        for (std::size_t i = 0; i < kids.size(); ++i) {
            for (std::size_t j = i + 1; j < kids.size(); ++j) {
                const bool bar_i = qobject_cast<const QScrollBar*>(kids[i]) != nullptr;
                const bool bar_j = qobject_cast<const QScrollBar*>(kids[j]) != nullptr;
                if (bar_i != bar_j && (qobject_cast<const ViewArea*>(kids[i]) != nullptr ||
                                       qobject_cast<const ViewArea*>(kids[j]) != nullptr))
                    continue;
                if (kids[i]->geometry().intersects(kids[j]->geometry()))
                    problems.push_back("overlap: " + describe(kids[i]) + " and " +
                                       describe(kids[j]));
            }
        }
        // A control reaching out of its parent is cut by it.
        if (parent != root && parent->isVisibleTo(root)) {
            for (const QWidget* kid : kids)
                if (!parent->rect().contains(kid->geometry()))
                    problems.push_back("outside " + describe(parent) + ": " + describe(kid));
        }
    }
    return problems;
}

}  // namespace vimble::ui::testing
