#include "ui/main_window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTabBar>
#include <QUndoStack>
#include <cassert>
#include <utility>

#include "tree/error.h"
#include "ui/file_page/file_page.h"
#include "ui/file_page/unsaved_changes.h"
#include "ui/help/help_context.h"
#include "ui/help/help_system.h"
#include "ui/level_page/description_history.h"
#include "ui/level_page/level_page.h"
#include "ui/level_page/property_page.h"
#include "ui/main_window/status_line.h"
#include "ui/main_window/tabbed_notebook.h"
#include "ui/main_window/window_layout.h"
#include "ui/platform/dialogs.h"
#include "ui/preview/preview_view.h"
#include "ui/settings/program_settings.h"
#include "ui/settings/settings_session.h"
#include "ui/view_pane/view_area.h"
#include "ui/view_pane/view_pane.h"

namespace vimble::ui {

namespace {

constexpr const char* kWindowHint = "Right click to see the options";

QString text(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

MainWindow::MainWindow(Model& model, Dialogs& dialogs, HelpSystem& help, std::string settings_path,
                       QWidget* parent)
    : QWidget(parent),
      model_(model),
      dialogs_(dialogs),
      help_(help),
      settings_path_(std::move(settings_path)) {
    setWindowTitle(text(kMainCaption));
    // Sized and placed by the layout once the rooms are made.
    setToolTip(text(kWindowHint));
    setHelpContext(this, kHelpMainWindow);

    history_ = new DescriptionHistory(*this, this);
    // The status line is made first, as the rooms report on it. Tab still
    // reaches it after the pages: the pages join the window's focus chain
    // when the notebook takes them, at its end, and the chain runs round.
    statusLine = new StatusLine(this);
    view_pane_ = new ViewPane(model_, dialogs_, help_, this);
    notebook = new TabbedNotebook(this);
    QFont tab_font(text("MS Sans Serif"));
    tab_font.setPixelSize(11);
    notebook->tabBar()->setFont(tab_font);
    level_page_ = new LevelPage(model_, dialogs_, *history_, *statusLine, *view_pane_);
    file_page_ =
        new FilePage(model_, dialogs_, help_, *history_, *level_page_, *view_pane_, *statusLine);
    notebook->addPage(text("&File"), file_page_);
    notebook->addPage(text("&Properties"), level_page_);
    layout_ = std::make_unique<WindowLayout>(*this, *view_pane_, *notebook, *file_page_,
                                             *level_page_, *statusLine);
    layout_->placeAtStart();

    connect(level_page_, &LevelPage::grown, this, [this] { layout_->updateMinimumSize(); });
    connect(file_page_, &FilePage::titleChanged, this, &MainWindow::updateTitle);
    connect(file_page_, &FilePage::propertiesPageWanted, this,
            [this] { notebook->setPageIndex(kPropertiesPage); });
    installHelpKey();
    installPageKeys();
    buildUndoActions();

    readSettings();
    layout_->fitToFont();
    InitLeafShapes(model_.shapes);
    view_pane_->viewArea->forgetPendingDraw();
    layout_->arrange();
    updateTitle();
    // The window starts with its pages, not with the seed on the status line.
    notebook->tabBar()->setFocus();
}

MainWindow::~MainWindow() {
    writeSettings();
    // The history goes before the controls it would update as it empties.
    level_page_->propertyPage->setHistory(nullptr);
    delete std::exchange(history_, nullptr);
}

int MainWindow::formHeight() const {
    return layout_->formHeight();
}

// ---------------------------------------------------------------- keys

void MainWindow::installHelpKey() {
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this, &MainWindow::showHelpForFocus);
}

void MainWindow::showHelpForFocus() {
    const QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr || (focused != this && !isAncestorOf(focused)))
        focused = this;
    help_.showContext(helpContextFor(focused));
}

void MainWindow::installPageKeys() {
    // The notebook's own tabs carry mnemonics; these step through its pages
    // from anywhere in the window, as tabbed dialogs do.
    const auto page_key = [this](const QKeySequence& key, int step) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, step] { turnNotebookPage(step); });
    };
    page_key(QKeySequence(Qt::CTRL | Qt::Key_Tab), 1);
    page_key(QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1);
    page_key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1);
    page_key(QKeySequence(Qt::CTRL | Qt::Key_Backtab), -1);
    page_key(QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1);
}

void MainWindow::turnNotebookPage(int step) {
    const int count = notebook->tabBar()->count();
    notebook->setPageIndex(((notebook->pageIndex() + step) % count + count) % count);
}

// ---------------------------------------------------------------- undo and the title

void MainWindow::buildUndoActions() {
    undoAction = history_->stack().createUndoAction(this, text("Undo"));
    undoAction->setShortcuts(undoKeys());
    redoAction = history_->stack().createRedoAction(this, text("Redo"));
    redoAction->setShortcuts(redoKeys());
    for (QAction* action : {undoAction, redoAction}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    // The window has no menu bar: the view's menu shows the two commands, with
    // their keys and the step they would take, so they can be found at all.
    view_pane_->addMenuCommands({undoAction, redoAction});
    connect(history_, &DescriptionHistory::historyChanged, this, &MainWindow::updateTitle);
}

TLeafShape& MainWindow::undoUserLeaf() {
    return model_.shapes[kUserLeaf];
}

QString MainWindow::undoFileName() const {
    return file_page_->fileName();
}

void MainWindow::setUndoFileName(const QString& name) {
    file_page_->setFileName(name);
}

void MainWindow::showRestoredLevels() {
    level_page_->showRestoredLevels();
    updateTitle();
}

void MainWindow::updateTitle() {
    setWindowTitle(windowTitleFor(file_page_->fileName(), file_page_->nothingLoaded(),
                                  file_page_->descriptionChanged()));
}

// ---------------------------------------------------------------- start and end

void MainWindow::readSettings() {
    settings_ = std::make_unique<SettingsSession>(settings_path_);
    const ProgramSettings& s = settings_->values();

    QFont form_font(QString::fromStdString(s.font.Name));
    if (s.font.Size > 0)
        form_font.setPointSize(s.font.Size);
    if (s.font.Bold)
        form_font.setBold(true);
    setFont(form_font);

    model_.generators = s.generators;
    model_.PointDraw = s.PointDraw;
    model_.leafGrid = s.leafGrid;
    view_pane_->restoreView(s.view);
    restoreWindow(s.window);
    file_page_->setPlantSettings(s.plant);
    view_pane_->preview->setLeafForm(s.plant.leaves);
    level_page_->setAutoGrow(s.properties.AutoGrow);
}

void MainWindow::writeSettings() {
    ProgramSettings s;
    s.font.Name = font().family().toStdString();
    s.font.Size = font().pointSize();
    s.font.Bold = font().bold();
    s.generators = model_.generators;
    s.PointDraw = model_.PointDraw;
    s.leafGrid = model_.leafGrid;
    s.view = view_pane_->viewToKeep();
    s.window = windowNow();
    s.plant = file_page_->plantSettings();
    s.properties.AutoGrow = level_page_->autoGrow();
    try {
        settings_->save(s);
    } catch (const Error& e) {
        dialogs_.error(QString::fromStdString(e.what()));
    }
}

void MainWindow::restoreWindow(const WindowSettings& stored) {
    QStringList files;
    for (const std::string& name : stored.files)
        files.append(QString::fromStdString(name));
    file_page_->setRecentFiles(files);
    if (stored.ControlWidth > 0)
        layout_->setControlWidth(stored.ControlWidth);
    if (!stored.placed)
        return;
    const QRect place(stored.Left, stored.Top, stored.Width, stored.Height);
    // A place on a screen that is no longer there is not taken; the size is.
    bool on_a_screen = false;
    for (const QScreen* screen : QGuiApplication::screens())
        on_a_screen = on_a_screen || screen->availableGeometry().intersects(place);
    if (on_a_screen)
        setGeometry(place);
    else
        resize(place.size());
    if (stored.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

WindowSettings MainWindow::windowNow() const {
    WindowSettings now;
    const bool maximized = isMaximized() && normalGeometry().isValid();
    const QRect place = maximized ? normalGeometry() : geometry();
    now.placed = true;
    now.Left = place.x();
    now.Top = place.y();
    now.Width = place.width();
    now.Height = place.height();
    now.Maximized = isMaximized();
    now.ControlWidth = layout_->controlWidth();
    for (const QString& name : file_page_->recentFiles())
        now.files.push_back(name.toStdString());
    return now;
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // What start-up found wrong with the settings file is said once, in a
    // box over the window rather than before it is there.
    if (settings_notice_shown_ || settings_->notice().empty())
        return;
    settings_notice_shown_ = true;
    QMetaObject::invokeMethod(
        this, [this] { dialogs_.warning(QString::fromStdString(settings_->notice())); },
        Qt::QueuedConnection);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Close and the close box ask before a changed description goes.
    if (!file_page_->mayDropDescription(file_page_->closeButton)) {
        event->ignore();
        return;
    }
    event->accept();
    emit closing();
}

// ---------------------------------------------------------------- layout

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (layout_)
        layout_->arrange();
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange && layout_) {
        layout_->fitToFont();
        layout_->arrange();
    }
}

}  // namespace vimble::ui
