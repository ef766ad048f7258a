/*
 * Pairs a tab bar with a stack of pages by index, so both must be filled in the same order. The
 * tab bar holds the current index: a click or setPageIndex() changes it there, and its
 * currentChanged signal turns the stack.
 */
#include "ui/main_window/tabbed_notebook.h"

#include <QResizeEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <algorithm>
#include <cassert>

namespace vimble::ui {

TabbedNotebook::TabbedNotebook(QWidget* parent)
    : QWidget(parent), tabs_(new QTabBar(this)), pages_(new QStackedWidget(this)) {
    tabs_->setDrawBase(true);
    tabs_->setExpanding(false);
    pages_->setFrameShape(QFrame::NoFrame);
    connect(tabs_, &QTabBar::currentChanged, pages_, &QStackedWidget::setCurrentIndex);
}

int TabbedNotebook::addPage(const QString& caption, QWidget* page) {
    assert(page != nullptr);
    // The page goes in before its tab, as the first tab becomes current at once and signals its
    // index to the stack.
    const int index = pages_->addWidget(page);
    const int tab = tabs_->addTab(caption);
    assert(tab == index);
    (void)tab;
    layoutParts();
    return index;
}

int TabbedNotebook::pageIndex() const {
    return tabs_->currentIndex();
}

void TabbedNotebook::setPageIndex(int index) {
    assert(index >= 0 && index < tabs_->count());
    tabs_->setCurrentIndex(index);
}

QWidget* TabbedNotebook::page(int index) const {
    assert(index >= 0 && index < pages_->count());
    return pages_->widget(index);
}

void TabbedNotebook::placeAt(const QRect& rect) {
    setGeometry(rect);
    layoutParts();
}

QSize TabbedNotebook::clientSize() const {
    return pages_->size();
}

void TabbedNotebook::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutParts();
}

void TabbedNotebook::layoutParts() {
    // Capped at the notebook's own height so that the page area's height can't go negative: a
    // 24-pixel hint in 10 pixels leaves pages of height 0.
    const int tab_height = std::min(tabs_->sizeHint().height(), height());
    tabs_->setGeometry(0, 0, width(), tab_height);
    pages_->setGeometry(0, tab_height, width(), height() - tab_height);
}

}  // namespace vimble::ui
