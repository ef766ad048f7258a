#pragma once
// A notebook of pages with tabs along its top. Unlike QTabWidget it lays out
// its tab bar and page area at once when its geometry is set, so the window
// can place controls on a page by the page's size in the same resize step.

#include <QWidget>

class QStackedWidget;
class QTabBar;

namespace vimble::ui {

class TabbedNotebook : public QWidget {
    Q_OBJECT
  public:
    explicit TabbedNotebook(QWidget* parent = nullptr);

    // Adds a page; the caption may carry a "&" mnemonic. Returns the page index.
    int addPage(const QString& caption, QWidget* page);
    int pageIndex() const;
    void setPageIndex(int index);
    QWidget* page(int index) const;
    QTabBar* tabBar() const { return tabs_; }

    // Sets the geometry and lays out tabs and pages at once, also while the
    // notebook is hidden (when Qt would defer the resize event).
    void placeAt(const QRect& rect);
    // The size of the page area below the tabs.
    QSize clientSize() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void layoutParts();

    QTabBar* tabs_;
    QStackedWidget* pages_;
};

}  // namespace vimble::ui
