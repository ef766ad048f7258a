#include "ui/main_window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolButton>
#include <QUndoStack>
#include <algorithm>
#include <cassert>
#include <cerrno>
#include <new>
#include <numbers>
#include <optional>
#include <utility>

#include "export/export_model.h"
#include "export/model_size.h"
#include "grow/growth.h"
#include "tree/error.h"
#include "tree/numeric.h"
#include "tree/property_file.h"
#include "tree/safe_file.h"
#include "tree/write_protection.h"
#include "ui/main_window/busy_cursor.h"
#include "ui/main_window/control_fit.h"
#include "ui/level_page/description_history.h"
#include "ui/file_page/file_page_picture.h"
#include "ui/level_page/grow_seed.h"
#include "ui/help/help_context.h"
#include "ui/help/help_system.h"
#include "ui/file_page/picture_label.h"
#include "ui/file_page/plant_dialog.h"
#include "ui/file_page/plant_job.h"
#include "ui/preview/preview_view.h"
#include "ui/level_page/property_page.h"
#include "ui/file_page/sample_picture.h"
#include "ui/file_page/sample_source.h"
#include "ui/level_page/seed_box.h"
#include "ui/settings/program_settings.h"
#include "ui/settings/settings_session.h"
#include "ui/main_window/status_line.h"
#include "ui/main_window/tabbed_notebook.h"
#include "ui/file_page/unsaved_changes.h"
#include "ui/view_pane/view_area.h"
#include "ui/view_pane/view_mouse.h"
#include "view/fit.h"

namespace vimble::ui {

namespace {

// Sizes of the window design, in pixels.
constexpr int kClientWidth = 524;
constexpr int kClientHeight = 384;
constexpr int kNotebookWidth = 371;
constexpr int kHeaderHeight = 17;
constexpr int kScrollBarThickness = 9;
constexpr int kTiltBarLength = 97;
constexpr int kTurnBarLength = 89;
constexpr int kPictureSize = 210;
constexpr int kCloseMargin = 16;
// The view area of the design, which the scroll bars' lengths are measured
// against: a larger view stretches them in proportion.
constexpr int kDesignedViewWidth = kClientWidth - kNotebookWidth;
constexpr int kDesignedViewHeight = kClientHeight - kHeaderHeight;
// Fit leaves this much white around the tree.
constexpr int kFitMargin = 8;
// The File page: the command buttons stacked at the left, Plant... below a
// gap, the picture right of them, the file name below.
constexpr int kFileLeft = 16;
constexpr int kFileButtonTop = 16;
constexpr int kFileButtonWidth = 105;
constexpr int kFileButtonHeight = 33;
constexpr int kFileButtonGap = 7;
constexpr int kPlantGap = 16;
constexpr int kPictureLeft = 144;
constexpr int kFileNameTop = 236;
constexpr int kRecentFileCount = 8;

constexpr const char* kWindowHint = "Right click to see the options";

// Captions of the view items; Userview1Click tells the items apart by them.
constexpr const char* kUserView = "User view";
constexpr const char* kPerspective = "Perspective";
constexpr const char* kSideView = "Side view";
constexpr const char* kTopView = "Top view";

QString text(const char* s) {
    return QString::fromUtf8(s);
}
QString text(const std::string& s) {
    return QString::fromStdString(s);
}

// File names go to the model as the system's bytes for that name.
std::string fileNameOf(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

QPushButton* makeButton(QWidget* parent, const char* caption, const QRect& place) {
    auto* button = new QPushButton(text(caption), parent);
    button->setGeometry(place);
    return button;
}

QPushButton* makeButton(QWidget* parent, const char* caption, QStyle::StandardPixmap glyph,
                        const QRect& place) {
    QPushButton* button = makeButton(parent, caption, place);
    button->setIcon(parent->style()->standardIcon(glyph));
    return button;
}

}  // namespace

TMain::TMain(Model& model, Dialogs& dialogs, HelpSystem& help, std::string settings_path,
             QWidget* parent)
    : QWidget(parent),
      model_(model),
      dialogs_(dialogs),
      help_(help),
      settings_path_(std::move(settings_path)),
      notebook_width_(kNotebookWidth),
      property_top_(PropertyPage::kTop) {
    buildForm();
    buildViewArea();
    buildScrollBars();
    buildHeader();
    buildNotebook();
    // After the notebook, so that Tab reaches the seed after the pages.
    buildStatusLine();
    buildPopupMenu();
    buildFileDialogs();
    installHelpKey();
    installPageKeys();
    buildUndoActions();
    FormCreate();
    FormResize();
    updateTitle();
    // The window starts with its pages, not with the seed on the status line.
    TabbedNotebook1->tabBar()->setFocus();
}

TMain::~TMain() {
    FormDestroy();
    // The history goes before the controls it would update as it empties.
    PropertyPage1->setHistory(nullptr);
    delete std::exchange(history_, nullptr);
    // Cancelled plants write only into folders that are gone; their threads
    // are waited for here.
    cancelled_plants_.clear();
}

// ---------------------------------------------------------------- set-up

void TMain::buildForm() {
    setWindowTitle(text(kMainCaption));
    // Sized and placed once the status line below the form is made.
    setToolTip(text(kWindowHint));
    setHelpContext(this, kHelpMainWindow);
}

void TMain::buildViewArea() {
    ViewArea1 = new ViewArea(model_.segments, view_, dialogs_, this);
    ViewArea1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ViewArea1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { showPopupMenu(ViewArea1, pos); });
    connect(ViewArea1, &ViewArea::dragged, this, &TMain::viewDragged);
    connect(ViewArea1, &ViewArea::pannedBy, this, &TMain::viewPanned);
    connect(ViewArea1, &ViewArea::wheelTurned, this, &TMain::viewWheeled);
    connect(ViewArea1, &ViewArea::drawRequested, this, &TMain::updatePreview);

    // The shaded preview takes the wireframe's place when chosen; the
    // wireframe stays the default.
    Preview1 = new PreviewView(this);
    Preview1->hide();
    Preview1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Preview1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { showPopupMenu(Preview1, pos); });
    // A drag turns and tilts through the scroll bars, whose handlers set
    // the angles and redraw both views.
    connect(Preview1, &PreviewView::dragSteps, this, [this](int turn, int tilt) {
        ScrollBar1->setValue(ScrollBar1->value() + turn);
        ScrollBar2->setValue(ScrollBar2->value() + tilt);
    });
}

void TMain::buildScrollBars() {
    // Position p stands for the angle p * pi / 10. Both bars start at 0, so
    // positioning them from the settings runs their change handlers.
    ScrollBar1 = new QScrollBar(Qt::Horizontal, this);
    ScrollBar1->setRange(-10, 10);
    ScrollBar1->setSingleStep(1);
    ScrollBar1->setPageStep(5);
    ScrollBar1->resize(kTurnBarLength, kScrollBarThickness);
    ScrollBar2 = new QScrollBar(Qt::Vertical, this);
    ScrollBar2->setRange(-10, 10);
    ScrollBar2->setSingleStep(1);
    ScrollBar2->setPageStep(4);
    ScrollBar2->resize(kScrollBarThickness, kTiltBarLength);
    for (QScrollBar* bar : {ScrollBar1, ScrollBar2}) {
        setHelpContext(bar, kHelpView);
        bar->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(bar, &QWidget::customContextMenuRequested, this,
                [this, bar](const QPoint& pos) { showPopupMenu(bar, pos); });
    }
    connect(ScrollBar1, &QScrollBar::valueChanged, this, &TMain::ScrollBar1Change);
    connect(ScrollBar2, &QScrollBar::valueChanged, this, &TMain::ScrollBar2Change);
}

void TMain::buildHeader() {
    auto* sections = new QStandardItemModel(0, 2, this);
    sections->setHorizontalHeaderLabels({text("View"), text("Control")});
    Header1 = new QHeaderView(Qt::Horizontal, this);
    Header1->setModel(sections);
    Header1->setSectionResizeMode(QHeaderView::Interactive);
    // "Control" reaches to the right edge, so the one border to drag is the
    // one between the view and the control area.
    Header1->setStretchLastSection(true);
    Header1->setSectionsClickable(false);
    Header1->setMinimumSectionSize(0);
    Header1->resizeSection(0, kClientWidth - kNotebookWidth);
    Header1->setToolTip(text("Drag to change border betwen control and view area"));
    // The stretched "Control" section changes size only with the window (its
    // right end is the window's edge), so only the "View" border is a drag.
    connect(Header1, &QHeaderView::sectionResized, this, [this](int section, int, int new_width) {
        if (section == 0)
            Header1Sizing(section, new_width);
    });
}

void TMain::buildStatusLine() {
    StatusLine1 = new StatusLine(this);
    fitStatusLine();
    // The designed form keeps its size; the status line comes below it.
    resize(kClientWidth, kClientHeight + StatusLine1->height());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect place(QPoint(), size());
        place.moveCenter(screen->availableGeometry().center());
        move(place.topLeft());
    }
}

void TMain::fitStatusLine() {
    // Tall enough for the seed box in the window's font; the line keeps that
    // height whatever its text, so the form above it does not jump.
    const int before = StatusLine1->height();
    StatusLine1->setMinimumHeight(0);
    StatusLine1->setMaximumHeight(QWIDGETSIZE_MAX);
    StatusLine1->setFixedHeight(
        std::max(StatusLine1->sizeHint().height(), StatusLine1->Seed->sizeHint().height() + 6));
    // The form above keeps its height; the window takes the difference.
    if (StatusLine1->height() != before)
        resize(width(), height() + StatusLine1->height() - before);
}

int TMain::formHeight() const {
    return height() - StatusLine1->height();
}

void TMain::buildNotebook() {
    TabbedNotebook1 = new TabbedNotebook(this);
    QFont tab_font(text("MS Sans Serif"));
    tab_font.setPixelSize(11);
    TabbedNotebook1->tabBar()->setFont(tab_font);
    TabbedNotebook1->addPage(text("&File"), buildFilePage());
    TabbedNotebook1->addPage(text("&Properties"), buildPropertiesPage());
}

QWidget* TMain::buildFilePage() {
    auto* page = new QWidget;
    // The controls get their places from fitControls().
    BitBtn7 = makeButton(page, "&New", QStyle::SP_FileIcon, {});
    BitBtn1 = makeButton(page, "&Get...", QStyle::SP_DialogOpenButton, {});
    BitBtn9 = makeButton(page, "Save &as...", QStyle::SP_DriveHDIcon, {});
    BitBtn2 = makeButton(page, "&Save", QStyle::SP_DialogSaveButton, {});
    // "&Plant..." would share Alt+P with the "&Properties" tab, which is
    // always on show; L is free on this page.
    BitBtn3 = makeButton(page, "P&lant...", QStyle::SP_ArrowRight, {});
    BitBtn7->setToolTip(text("Click to clear current properties"));
    BitBtn1->setToolTip(text("Click to read properties from disk"));
    BitBtn9->setToolTip(
        text("Click to save properties to disk (with a difrent name as specified in file name)"));
    BitBtn2->setToolTip(text("Click to save properties to disk"));
    BitBtn3->setToolTip(text("Click to save current tree to disk"));
    // The files read and saved last, in the gap between Get... and the picture.
    RecentButton = new QToolButton(page);
    RecentButton->setArrowType(Qt::DownArrow);
    // Small enough for the gap the design leaves there.
    RecentButton->setIconSize(QSize(10, 10));
    RecentButton->setPopupMode(QToolButton::InstantPopup);
    RecentButton->setMenu(new QMenu(RecentButton));
    RecentButton->setToolTip(text("Recent files"));
    setHelpContext(RecentButton, kHelpFile);
    RecentButton->setEnabled(false);
    for (QPushButton* b : {BitBtn7, BitBtn1, BitBtn9, BitBtn2, BitBtn3})
        setHelpContext(b, kHelpFile);
    connect(BitBtn7, &QPushButton::clicked, this, &TMain::BitBtn7Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TMain::BitBtn1Click);
    connect(BitBtn9, &QPushButton::clicked, this, &TMain::tbun);
    connect(BitBtn2, &QPushButton::clicked, this, &TMain::BitBtn9Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TMain::PlantCommand);

    // Close: the glyph right of the text, small grey text. Placed by FormResize.
    BitBtn4 =
        makeButton(page, "&Close", QStyle::SP_DialogCloseButton, {0, 0, 89, kFileButtonHeight});
    BitBtn4->setLayoutDirection(Qt::RightToLeft);
    QFont close_font = BitBtn4->font();
    close_font.setPixelSize(11);
    BitBtn4->setFont(close_font);
    QPalette close_palette = BitBtn4->palette();
    close_palette.setColor(QPalette::ButtonText, Qt::darkGray);
    BitBtn4->setPalette(close_palette);
    setHelpContext(BitBtn4, kHelpClose);
    connect(BitBtn4, &QPushButton::clicked, this, &TMain::BitBtn4Click);

    Label2 = new QLabel(text("File Name:"), page);
    // Label3 is the only record of the current file name (Save reads it
    // back), so it holds the whole name as plain text and wraps when long.
    Label3 = new QLabel(text(kNoName), page);
    Label3->setTextFormat(Qt::PlainText);
    Label3->setWordWrap(true);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    SamplesButton = makeButton(page, "Sa&mples...", {});
    SamplesButton->setToolTip(text("Click to start from one of the sample trees"));
    setHelpContext(SamplesButton, kHelpFile);
    connect(SamplesButton, &QPushButton::clicked, this, &TMain::SamplesClick);

    Image1 = new PictureLabel(page);
    Image1->setPixmap(filePagePicture(kPictureSize));
    Image1->resize(kPictureSize, kPictureSize);
    Image1->setCursor(Qt::BusyCursor);
    Image1->setToolTip(text("Click to view HelpFile"));
    connect(Image1, &PictureLabel::clicked, this, &TMain::Image1Click);
    return page;
}

QWidget* TMain::buildPropertiesPage() {
    auto* page = new QWidget;
    Label1 = new QLabel(text("Level:"), page);
    Label1->setGeometry(16, 4, 137, 18);
    ListBox1 = new QListWidget(page);
    ListBox1->setGeometry(16, 24, 137, 65);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Scrolled by whole items, a list whose last row is partly covered
    // stops one item short with a blank row below the last level, and
    // keeps that after Delete or Undo; scrolled by pixels the last level
    // always sits at the bottom.
    ListBox1->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    ListBox1->setToolTip(text("Select to view level's properties"));
    // Add and Delete are too small for a glyph beside the text.
    BitBtn5 = makeButton(page, "&Add", {160, 24, 49, 25});
    BitBtn5->setToolTip(text("Click to add 1 level"));
    BitBtn6 = makeButton(page, "&Delete", {160, 64, 49, 25});
    BitBtn6->setToolTip(text("Click to delete selected level"));
    BitBtn10 = makeButton(page, "&Grow", QStyle::SP_MediaPlay, {240, 32, 73, 49});
    BitBtn10->setToolTip(text("Click to grow tree with current properties."));
    for (QWidget* w : std::initializer_list<QWidget*>{ListBox1, BitBtn5, BitBtn6, BitBtn10})
        setHelpContext(w, kHelpLevelList);
    // Programmatic selections block the list's signals, so this runs only
    // when the user picks a level.
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, &TMain::ListBox1Click);
    connect(ListBox1, &QListWidget::itemClicked, this, &TMain::ListBox1Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TMain::BitBtn5Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TMain::BitBtn6Click);
    connect(BitBtn10, &QPushButton::clicked, this, &TMain::BitBtn10Click);

    Bevel1 = new QFrame(page);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(0, 96, 369, 2);
    // The rows of level properties and their tab set fill the rest of the
    // page; FormResize keeps the tab set at the page's bottom.
    PropertyPage1 = new PropertyPage(model_.levels, model_.shapes, dialogs_, page);
    PropertyPage1->placeAt(
        {0, PropertyPage::kTop, 369, kClientHeight - kHeaderHeight - PropertyPage::kTop});
    return page;
}

void TMain::buildPopupMenu() {
    // Qt menus have no column break, so the second column follows the first
    // behind a separator; items and order are those of the two columns.
    PopupMenu1 = new QMenu(this);
    setHelpContext(PopupMenu1, kHelpView);
    PopupMenu1->installEventFilter(this);
    const auto view_item = [this](const char* caption) {
        QAction* item = PopupMenu1->addAction(text(caption));
        connect(item, &QAction::triggered, this, [this, item] { Userview1Click(item); });
        return item;
    };
    const auto blank_item = [this] { return PopupMenu1->addAction(text(" ")); };
    Userview1 = view_item(kUserView);
    Perspective1 = view_item(kPerspective);
    Side1 = view_item(kSideView);
    Top1 = view_item(kTopView);
    PopupMenu1->addSeparator();  // N1
    Zoom1 = PopupMenu1->addAction(text("Zoom..."), this, &TMain::Zoom1Click);
    Width1 = PopupMenu1->addAction(text("Draw width"), this, &TMain::Width1Click);
    Width1->setCheckable(true);
    Width1->setChecked(true);
    Redraw1 = PopupMenu1->addAction(text("Redraw"), this, &TMain::Redraw1Click);
    PopupMenu1->addSeparator();  // the column break
    set1 = PopupMenu1->addAction(text("set"), this, &TMain::set1Click);
    N2 = blank_item();
    blank_item();                // N3
    blank_item();                // N4
    PopupMenu1->addSeparator();  // N5
    blank_item();                // N7
    blank_item();                // N6
    Autoredraw1 = PopupMenu1->addAction(text("Auto"), this, &TMain::Autoredraw1Click);
    Autoredraw1->setCheckable(true);
    Autoredraw1->setChecked(true);
    // Beyond the designed items: frame the whole tree.
    PopupMenu1->addSeparator();
    Fit1 = PopupMenu1->addAction(text("Fit"), this, &TMain::Fit1Click);
    Fit1->setToolTip(text("Zoom and move the picture so that the whole tree shows"));
    PopupMenu1->addSeparator();
    Shaded1 = PopupMenu1->addAction(text("Shaded preview"), this, &TMain::Shaded1Click);
    Shaded1->setCheckable(true);
}

void TMain::buildFileDialogs() {
    const FileFilter properties{text("Tree properties *.dat"), text("*.dat")};
    fopen = FileDialogSettings{text("Tree properties"), {properties}, text("dat"), QString()};
    fsave = FileDialogSettings{text("Save properties"), {properties}, text("dat"), QString()};
    saver1 =
        FileDialogSettings{text("Plant tree to disk"), plantFilters(), text("cob"), text("tree")};
    // Outlines until the settings say otherwise; then the last choice.
    saver1.choice = plantLeafChoice(LeafForm::kOutline);
}

void TMain::installHelpKey() {
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this, &TMain::showHelpForFocus);
}

void TMain::installPageKeys() {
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

void TMain::turnNotebookPage(int step) {
    const int count = TabbedNotebook1->tabBar()->count();
    TabbedNotebook1->setPageIndex(((TabbedNotebook1->pageIndex() + step) % count + count) % count);
}

void TMain::setEditors(ProfileEditing* profiles, LeafShapeEditing* leaves) {
    PropertyPage1->setEditors(profiles, leaves);
}

void TMain::showPopupMenu(QWidget* over, const QPoint& pos) {
    PopupMenu1->popup(over->mapToGlobal(pos));
}

// ---------------------------------------------------------------- start and end

void TMain::FormCreate() {
    ReadSettings();
    fitControls();
    InitLeafShapes(model_.shapes);
    ViewArea1->forgetPendingDraw();
}

void TMain::FormDestroy() {
    WriteSettings();
}

void TMain::ReadSettings() {
    settings_ = std::make_unique<SettingsSession>(settings_path_);
    const ProgramSettings& s = settings_->values();

    QFont form_font(text(s.font.Name));
    if (s.font.Size > 0)
        form_font.setPointSize(s.font.Size);
    if (s.font.Bold)
        form_font.setBold(true);
    setFont(form_font);

    model_.generators = s.generators;
    model_.PointDraw = s.PointDraw;
    model_.leafGrid = s.leafGrid;

    // The bars start at 0; a stored angle that puts a bar elsewhere is
    // replaced by the bar's angle through its change handler.
    view_.CurZradians = s.view.CurZradians;
    view_.CurXYradians = s.view.CurXYradians;
    ScrollBar1->setValue(scrollPositionOf(view_.CurZradians));
    ScrollBar2->setValue(scrollPositionOf(view_.CurXYradians));

    view_.UsrZradians = s.view.UsrZradians;
    view_.UsrXYradians = s.view.UsrXYradians;
    view_.Zoom = s.view.Zoom;
    Autoredraw1->setChecked(s.view.AutoRedraw);
    view_.AutoRedraw = s.view.AutoRedraw;
    Width1->setChecked(s.view.DrawWidth);
    view_.DrawWidth = s.view.DrawWidth;
    restoreWindow(s.window);
    saver1.choice = plantLeafChoice(s.plant.leaves);
    Preview1->setLeafForm(s.plant.leaves);
}

void TMain::WriteSettings() {
    ProgramSettings s;
    s.font.Name = font().family().toStdString();
    s.font.Size = font().pointSize();
    s.font.Bold = font().bold();
    s.generators = model_.generators;
    s.PointDraw = model_.PointDraw;
    s.leafGrid = model_.leafGrid;
    s.view = view_;
    s.view.AutoRedraw = Autoredraw1->isChecked();
    s.view.DrawWidth = Width1->isChecked();
    s.window = windowNow();
    s.plant.leaves = leafFormOfChoice(saver1.choice->selected);
    try {
        settings_->save(s);
    } catch (const Error& e) {
        dialogs_.error(text(e.what()));
    }
}

void TMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // What start-up found wrong with the settings file is said once, in a
    // box over the window rather than before it is there.
    if (settings_notice_shown_ || settings_->notice().empty())
        return;
    settings_notice_shown_ = true;
    QMetaObject::invokeMethod(
        this, [this] { dialogs_.warning(text(settings_->notice())); }, Qt::QueuedConnection);
}

void TMain::closeEvent(QCloseEvent* event) {
    // Close and the close box ask before a changed description goes.
    if (!mayDropDescription(BitBtn4)) {
        event->ignore();
        return;
    }
    event->accept();
    emit closing();
}

void TMain::BitBtn4Click() {
    close();
}

// ---------------------------------------------------------------- layout

void TMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

// The header runs along the bottom, the notebook along the right edge with
// its width kept; the view area takes the rest.
void TMain::alignControls() {
    const int client_width = width();
    const int above_header = std::max(0, formHeight() - kHeaderHeight);
    Header1->setGeometry(0, above_header, client_width, kHeaderHeight);
    StatusLine1->setGeometry(0, formHeight(), client_width, StatusLine1->height());
    // A notebook dragged wider than a window made narrower since stays
    // inside it, cut at its right rather than its left.
    const int notebook_width = std::min(notebook_width_, client_width);
    TabbedNotebook1->placeAt(QRect(client_width - notebook_width, 0, notebook_width, above_header));
    ViewArea1->setGeometry(0, 0, client_width - notebook_width, above_header);
    TabbedNotebook1->placeAt(
        QRect(client_width - notebook_width_, 0, notebook_width_, above_header));
    ViewArea1->setGeometry(0, 0, std::max(0, client_width - notebook_width_), above_header);
    Preview1->setGeometry(ViewArea1->geometry());
    // The header's border follows the view's edge when the window is resized.
    const QSignalBlocker quiet(Header1);
    Header1->resizeSection(0, ViewArea1->width());
}

void TMain::FormResize() {
    alignControls();
    const int client_height = formHeight();
    // The bars keep their designed lengths in the designed view and stretch
    // with a larger one, so that a step of the bar is not lost in a big view.
    const QSize view = ViewArea1->size();
    ScrollBar1->resize(std::max(kTurnBarLength, kTurnBarLength * view.width() / kDesignedViewWidth),
                       kScrollBarThickness);
    ScrollBar2->resize(
        kScrollBarThickness,
        std::max(kTiltBarLength, kTiltBarLength * view.height() / kDesignedViewHeight));
    ScrollBar2->move(0,
                     client_height - ScrollBar2->height() - ScrollBar1->height() - kHeaderHeight);
    ScrollBar1->move(ScrollBar2->width(), client_height - ScrollBar1->height() - kHeaderHeight);
    ScrollBar1->raise();
    ScrollBar2->raise();
    const QSize page = TabbedNotebook1->clientSize();
    PropertyPage1->placeAt(
        {0, property_top_, page.width(), std::max(0, page.height() - property_top_)});
    BitBtn4->move(page.width() - BitBtn4->width() - kCloseMargin,
                  page.height() - BitBtn4->height() - kCloseMargin - kHeaderHeight);
}

void TMain::Header1Sizing(int section, int new_width) {
    assert(section == 0 || section == 1);
    (void)section;  // either section's new width sets the notebook's
    notebook_width_ = std::max(0, width() - new_width);
    FormResize();
}

// ---------------------------------------------------------------- the level list

int TMain::selectedLevelItem() const {
    const QList<QListWidgetItem*> items = ListBox1->selectedItems();
    return items.isEmpty() ? -1 : ListBox1->row(items.constFirst());
}

void TMain::selectLevelItem(int index) {
    const QSignalBlocker quiet(ListBox1);
    ListBox1->setCurrentRow(index);
}

void TMain::clearLevels() {
    model_.levels.ClearLevels();
    {
        const QSignalBlocker quiet(ListBox1);
        ListBox1->clear();
    }
    // Tabs 1 and 2 between them list every row control.
    PropertyPage1->ShowPage(1, false);
    PropertyPage1->ShowPage(2, false);
}

// The list box shows a loaded list as Branch1..BranchN.
void TMain::refillLevelList() {
    const QSignalBlocker quiet(ListBox1);
    ListBox1->clear();
    for (int i = 1; i <= model_.levels.CountLevels(); ++i)
        ListBox1->addItem(QStringLiteral("Branch%1").arg(i));
}

void TMain::BitBtn5Click() {
    model_.levels.AddLevel(model_.generators.Deviation);
    ListBox1->addItem(QStringLiteral("Branch%1").arg(model_.levels.CountLevels()));
    assert(ListBox1->count() == model_.levels.CountLevels());
    history_->recordAdd(model_.levels[model_.levels.CountLevels() - 1]);
}

void TMain::BitBtn6Click() {
    const int k = selectedLevelItem();
    if (k < 0)
        return;
    const TLevel removed = model_.levels[k];
    if (ListBox1->count() == 1) {
        clearLevels();
        // A tree whose levels are all gone can no longer be planted; the
        // view shows that rather than the tree it no longer has.
        model_.segments.ClearSegments();
        showNoTree();
        ViewArea1->DrawTree();
        history_->recordDelete(k, removed, 0, std::nullopt);
        return;
    }
    const int s = k == 0 ? 0 : k - 1;
    // The user leaf is saved inside level 1's record; when level 1 goes, the
    // level that takes its place carries it on, or the next Save loses it.
    const bool moves_user_leaf = k == 0 && hasUserLeafBlock(model_.levels[0]);
    std::optional<DeleteLevelCommand::NewFirst> new_first;
    if (moves_user_leaf)
        new_first = DeleteLevelCommand::NewFirst{model_.levels[1], model_.levels[1]};
    model_.levels.DeleteLevel(k);
    std::optional<QString> failure;
    if (moves_user_leaf) {
        try {
            writeUserLeafBlock(model_.levels[0], model_.shapes[kUserLeaf]);
        } catch (const Error& e) {
            failure = text(e.what());
        }
    }
    {
        const QSignalBlocker quiet(ListBox1);
        delete ListBox1->takeItem(k);
    }
    selectLevelItem(s);
    model_.levels.SelectLevel(s);
    // The captions and rows follow the level now selected: deleting the
    // first level makes level 1 of another, and its length profile (the user
    // leaf) must not show as a thumbnail.
    PropertyPage1->ShowPage(PropertyPage1->currentTab(), true);
    PropertyPage1->LoadPage(PropertyPage1->currentTab());
    assert(ListBox1->count() == model_.levels.CountLevels());
    if (new_first)
        new_first->after = model_.levels[0];
    history_->recordDelete(k, removed, s, new_first);
    if (failure)
        dialogs_.error(*failure);
}

void TMain::ListBox1Click() {
    const int selected = selectedLevelItem();
    if (selected < 0) {
        // A list box keeps its pick: a click beside the items (or a
        // ctrl-click) must not leave a level chosen that the list no longer
        // marks.
        if (const std::optional<int> current = model_.levels.currentIndex())
            selectLevelItem(*current);
        return;
    }
    model_.levels.SelectLevel(selected);
    PropertyPage1->ShowPage(PropertyPage1->currentTab(), true);
    PropertyPage1->LoadPage(PropertyPage1->currentTab());
}

void TMain::BitBtn10Click() {
    assert(ListBox1->count() == model_.levels.CountLevels());
    // Grow what the page shows, typed values included; a value that does
    // not store stops the command rather than growing the old one.
    if (!PropertyPage1->storeTyped(BitBtn10))
        return;
    if (ListBox1->count() == 0) {
        dialogs_.warning(text(kTryWithAdd));
        return;
    }
    // A kept seed grows the tree it grew before; otherwise every Grow takes
    // a fresh one from the clock-seeded generator.
    SeedBox& seed_box = *StatusLine1->Seed;
    uint64_t seed = 0;
    if (seed_box.kept()) {
        const std::string typed = seed_box.seedText().toStdString();
        const std::optional<uint64_t> kept = parseSeedText(typed);
        if (!kept) {
            dialogs_.error(text(invalidSeedText(typed)));
            return;
        }
        seed = *kept;
    } else {
        seed = freshSeed(model_.rnd);
    }
    std::optional<QString> failure;
    planted_from_.reset();
    QElapsedTimer clock;
    clock.start();
    {
        const BusyCursor busy;
        try {
            planted_from_ = growFromSeed(model_.levels, model_.segments, seed);
        } catch (const Error& e) {
            // The segments grown before the error stay and are drawn.
            failure = text(e.what());
        } catch (const std::bad_alloc&) {
            failure = text(kOutOfMemory);
        }
    }
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    seed_box.showSeed(seed);
    GrownTreeFacts facts;
    facts.levels = model_.levels.CountLevels();
    facts.segments = static_cast<int64_t>(std::max<std::size_t>(model_.segments.size(), 1) - 1);
    if (facts.segments > 0)
        facts.leaves = estimateModelSize(model_.segments, model_.levels, model_.shapes).leaves;
    facts.seconds = seconds;
    facts.complete = !failure;
    StatusLine1->showGrown(facts);
    updateMinimumSize();
    if (failure)
        dialogs_.error(*failure);
    ViewArea1->DrawTree();
}

// ---------------------------------------------------------------- file commands

void TMain::BitBtn7Click() {
    if (!mayDropDescription(BitBtn7))
        return;
    DescriptionState before = history_->snapshot();
    model_.segments.ClearSegments();
    showNoTree();
    clearLevels();
    Label3->setText(text(kNoName));
    TabbedNotebook1->setPageIndex(kPropertiesPage);
    // The view shows what Plant would write: nothing.
    ViewArea1->DrawTree();
    if (!before.levels.empty() || before.file_name != Label3->text())
        history_->recordReplace(text("New"), std::move(before), history_->snapshot());
    updateTitle();
}

void TMain::BitBtn1Click() {
    if (!mayDropDescription(BitBtn1))
        return;
    const std::optional<FileAnswer> answer = dialogs_.openFile(fopen);
    if (!answer)
        return;
    fopen.file_name = answer->file_name;
    getFile(answer->file_name);
}

bool TMain::getFile(const QString& file_name) {
    DescriptionState before = history_->snapshot();
    // The old levels go, and with them the rows that showed one of them and
    // the tree grown from them; the view shows that at once.
    model_.segments.ClearSegments();
    showNoTree();
    clearLevels();
    ViewArea1->DrawTree();
    std::optional<QString> failure;
    LoadReport report;
    try {
        report = LoadProperties(fileNameOf(file_name), model_.levels, model_.shapes);
    } catch (const Error& e) {
        failure = text(e.what());
    } catch (const std::bad_alloc&) {
        failure = text(kOutOfMemory);
    }
    refillLevelList();
    if (failure) {
        // The levels read completely before the error stay; the list box
        // shows them and the page stays. They are not the file the label
        // names any more, nor all of the torn one, so Save asks for a name
        // instead of overwriting either.
        if (!model_.levels.empty())
            Label3->setText(text(kNoName));
        if (!before.levels.empty() || !model_.levels.empty())
            history_->recordReplace(text("Get"), std::move(before), history_->snapshot());
        updateTitle();
        dialogs_.error(*failure);
        return false;
    }
    Label3->setText(file_name);
    history_->recordReplace(QStringLiteral("Get %1").arg(shownFileName(file_name)),
                            std::move(before), history_->snapshot());
    history_->markSaved();
    rememberFile(file_name);
    updateTitle();
    TabbedNotebook1->setPageIndex(kPropertiesPage);
    if (report.warning)
        dialogs_.warning(text(*report.warning));
    return true;
}

void TMain::BitBtn9Click() {
    if (!PropertyPage1->storeTyped(BitBtn2))
        return;
    saveDescription();
}

namespace {

// Whether `files` may be replaced: one the user made write-protected only
// when the user says so.
bool mayReplace(Dialogs& dialogs, const char* caption, const std::vector<std::string>& files) {
    const std::optional<std::string> file = firstWriteProtected(files);
    return !file || dialogs.confirm(text(caption),
                                    QStringLiteral("'%1' is write-protected. Replace it?")
                                        .arg(QFile::decodeName(QByteArray::fromStdString(*file))));
}

}  // namespace

bool TMain::saveDescription() {
    if (Label3->text() == text(kNoName))
        return SaveAs();
    if (model_.levels.empty()) {
        dialogs_.warning(text(kNoPropertiesSet));
        return false;
    }
    if (!mayReplace(dialogs_, "Save properties", {fileNameOf(Label3->text())}))
        return false;
    try {
        SaveProperties(fileNameOf(Label3->text()), model_.levels);
    } catch (const Error& e) {
        dialogs_.error(text(e.what()));
        return false;
    }
    history_->markSaved();
    rememberFile(Label3->text());
    updateTitle();
    return true;
}

void TMain::tbun() {
    if (!PropertyPage1->storeTyped(BitBtn9))
        return;
    SaveAs();
}

bool TMain::SaveAs() {
    if (model_.levels.empty()) {
        dialogs_.warning(text(kNoPropertiesSet));
        return false;
    }
    const std::optional<FileAnswer> answer = dialogs_.saveFile(fsave);
    if (!answer)
        return false;
    fsave.file_name = answer->file_name;
    if (!mayReplace(dialogs_, "Save properties", {fileNameOf(answer->file_name)}))
        return false;
    try {
        SaveProperties(fileNameOf(answer->file_name), model_.levels);
    } catch (const Error& e) {
        dialogs_.error(text(e.what()));
        return false;
    }
    Label3->setText(answer->file_name);
    history_->markSaved();
    rememberFile(answer->file_name);
    updateTitle();
    return true;
}

void TMain::PlantCommand() {
    // The model takes its leaves from the levels: a value still in an edit
    // box is stored first, and one that does not store stops the command.
    if (!PropertyPage1->storeTyped(BitBtn3))
        return;
    saver1.file_name = text("tree");
    // A growth that stopped with an error left a tree the description does
    // not make: planting it would write a model nobody asked for.
    if (model_.segments.size() <= 1 || !model_.segments.complete) {
        dialogs_.warning(text(kNoTreeGrown));
        return;
    }
    const std::optional<FileAnswer> answer = dialogs_.saveFile(saver1);
    if (!answer)
        return;
    const PlantTarget target = plantTarget(answer->file_name, answer->filter_index);
    saver1.file_name = target.file_name;
    // The leaf form is kept whatever is planted, and offered next time.
    PlantOptions options;
    options.leaves = leafFormOfChoice(answer->choice.value_or(saver1.choice->selected));
    saver1.choice = plantLeafChoice(options.leaves);
    // The preview shows the leaves as the plants now make them.
    if (Preview1->leafForm() != options.leaves) {
        Preview1->setLeafForm(options.leaves);
        preview_stamp_.reset();
        updatePreview();
    }
    if (!target.format)
        return;
    try {
        if (!mayReplace(dialogs_, "Plant tree to disk",
                        filesPlantedAs(*target.format, fileNameOf(target.file_name))))
            return;
    } catch (const Error& e) {
        dialogs_.error(text(e.what()));  // a loop of links
        return;
    }
    // A few kilobytes of description can make a model of many gigabytes:
    // beyond what tools open comfortably, the user says whether to go on.
    try {
        const uint64_t bytes =
            estimateModelSize(model_.segments, model_.levels, model_.shapes).cob_bytes;
        if (bytes > plant_size_limit_ &&
            !dialogs_.confirm(
                text("Plant tree to disk"),
                text("The model would take about %1. Write it?").arg(text(sizeText(bytes)))))
            return;
    } catch (const Error& e) {
        dialogs_.error(text(e.what()));
        return;
    }
    // The model is written on a thread of its own from copies of the tree,
    // so that a large one shows its progress and can be stopped.
    std::optional<QString> failure;
    try {
        auto job = std::make_unique<PlantJob>(*target.format, fileNameOf(target.file_name),
                                              model_.segments, model_.levels, model_.shapes,
                                              plantingRandom(), std::move(options));
        if (!waitForPlant(*job, target.file_name)) {
            cancelled_plants_.push_back(std::move(job));
            return;
        }
        const PlantCounts counts = job->commit();
        StatusLine1->showPlanted(target.file_name, counts.vertices, counts.faces);
    } catch (const Error& e) {
        failure = text(e.what());
    } catch (const std::bad_alloc&) {
        failure = text(kOutOfMemory);
    }
    if (failure)
        dialogs_.error(*failure);
}

Random TMain::plantingRandom() const {
    return planted_from_ ? *planted_from_ : model_.rnd;
}

bool TMain::waitForPlant(PlantJob& job, const QString& file_name) {
    // Cancelled plants that have ended need no keeping.
    std::erase_if(cancelled_plants_, [](const auto& old) { return old->finished(); });
    // A plant that ends within a second shows no progress box; until the box
    // is up, the hourglass shows and the window takes no input.
    std::optional<BusyCursor> busy(std::in_place);
    QProgressDialog progress(QStringLiteral("Planting %1...").arg(QFileInfo(file_name).fileName()),
                             QStringLiteral("Cancel"), 0, 0, this);
    progress.setWindowTitle(QStringLiteral("Plant"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(1000);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    constexpr int kSteps = 1000;
    while (!job.finished()) {
        if (progress.wasCanceled()) {
            job.cancel();
            StatusLine1->showMessage(
                QStringLiteral("Plant of %1 cancelled").arg(QFileInfo(file_name).fileName()));
            return false;
        }
        if (const uint64_t expected = job.bytesExpected(); expected > 0) {
            progress.setMaximum(kSteps);
            const uint64_t written = std::min(job.bytesWritten(), expected);
            progress.setValue(static_cast<int>(written * (kSteps - 1) / expected));
        } else {
            progress.setValue(0);
        }
        if (progress.isVisible())
            busy.reset();
        job.waitFor(std::chrono::milliseconds(40));
        QCoreApplication::processEvents(progress.isVisible() ? QEventLoop::AllEvents
                                                             : QEventLoop::ExcludeUserInputEvents);
    }
    return true;
}

void TMain::Image1Click() {
    help_.showContext(kHelpContents);
}

void TMain::SamplesClick() {
    if (!mayDropDescription(SamplesButton))
        return;
    const std::vector<std::string> names =
        samples_ ? samples_->names() : std::vector<std::string>{};
    if (names.empty()) {
        dialogs_.warning(text("No sample trees were found beside the program."));
        return;
    }
    QStringList items;
    QStringList descriptions;
    for (const std::string& name : names) {
        items << text(name);
        descriptions << text(samples_->description(name));
    }
    // The picture of a sample is its tree grown with its seed: what Grow
    // shows after the sample is chosen. One that cannot be read or drawn
    // shows none; choosing it reports why. The picture holds its own copy
    // of the names, so a dialog may keep it.
    const SamplePicture picture = [samples = samples_, names](int index, QSize size) {
        assert(index >= 0 && static_cast<std::size_t>(index) < names.size());
        try {
            return drawSamplePicture(samples->load(names[static_cast<std::size_t>(index)]), size);
        } catch (const Error&) {
            return QImage();
        } catch (const std::bad_alloc&) {
            return QImage();
        }
    };
    const std::optional<int> pick =
        dialogs_.chooseSample(text("Sample trees"), items, descriptions, picture);
    if (!pick)
        return;
    SampleTree tree;
    try {
        tree = samples_->load(names[static_cast<std::size_t>(*pick)]);
    } catch (const Error& e) {
        dialogs_.error(text(e.what()));
        return;
    } catch (const std::bad_alloc&) {
        dialogs_.error(text(kOutOfMemory));
        return;
    }
    // As Get: the old levels, their rows and their tree go; the sample has
    // no file yet, so Save asks for a name.
    DescriptionState before = history_->snapshot();
    model_.segments.ClearSegments();
    showNoTree();
    clearLevels();
    model_.levels = std::move(tree.levels);
    model_.shapes = tree.shapes;
    refillLevelList();
    ViewArea1->DrawTree();
    Label3->setText(text(kNoName));
    history_->recordReplace(QStringLiteral("Sample %1").arg(items[*pick]), std::move(before),
                            history_->snapshot());
    history_->markSaved();
    updateTitle();
    // The seed the sample was judged with is kept, so Grow shows the tree
    // of the gallery.
    if (tree.seed) {
        StatusLine1->Seed->showSeed(*tree.seed);
        StatusLine1->Seed->setKept(true);
    }
    TabbedNotebook1->setPageIndex(kPropertiesPage);
    if (tree.warning)
        dialogs_.warning(text(*tree.warning));
}

// ---------------------------------------------------------------- view commands

void TMain::ScrollBar1Change(int position) {
    view_.CurZradians = angleOfScrollPosition(position);
    ViewArea1->DrawTree();
}

void TMain::ScrollBar2Change(int position) {
    view_.CurXYradians = angleOfScrollPosition(position);
    ViewArea1->DrawTree();
}

void TMain::Userview1Click(const QAction* item) {
    assert(item != nullptr);
    const QString caption = item->text();
    if (caption == text(kUserView)) {
        view_.CurXYradians = view_.UsrXYradians;
        view_.CurZradians = view_.UsrZradians;
    } else if (caption == text(kPerspective)) {
        view_.CurXYradians = 0;
        view_.CurZradians = 0;
    } else if (caption == text(kSideView)) {
        view_.CurXYradians = -std::numbers::pi / 4;
        view_.CurZradians = 0;
    } else if (caption == text(kTopView)) {
        view_.CurXYradians = std::numbers::pi / 2;
        view_.CurZradians = 0;
    }
    // No redraw of its own: a bar that moves redraws through its change
    // handler (and rounds its angle to the bar's step); a bar that stays
    // leaves the angle exactly as set above.
    ScrollBar1->setValue(scrollPositionOf(view_.CurZradians));
    ScrollBar2->setValue(scrollPositionOf(view_.CurXYradians));
}

void TMain::set1Click() {
    view_.UsrXYradians = view_.CurXYradians;
    view_.UsrZradians = view_.CurZradians;
}

void TMain::Zoom1Click() {
    const QString answer = dialogs_.inputBox(text("Constant setup"), text("Enter new Zoom factor:"),
                                             text(formatReal48(view_.Zoom)));
    long double zoom = 0;
    try {
        zoom = roundToReal48(parseReal(answer.toStdString()));
    } catch (const Error& e) {
        dialogs_.error(text(e.what()));
        return;
    }
    if (zoom > 0)
        view_.Zoom = zoom;
    else
        dialogs_.warning(text(kInvalidNumber));
    ViewArea1->DrawTree();
}

void TMain::Width1Click() {
    view_.DrawWidth = Width1->isChecked();
    ViewArea1->DrawTree();
}

void TMain::Redraw1Click() {
    ViewArea1->DrawTree();
}

void TMain::Shaded1Click() {
    const bool shaded = Shaded1->isChecked();
    Preview1->setVisible(shaded);
    ViewArea1->setVisible(!shaded);
    ScrollBar1->raise();
    ScrollBar2->raise();
    if (shaded)
        updatePreview();
    else
        ViewArea1->DrawTree();
}

TMain::PreviewStamp TMain::previewStamp() const {
    PreviewStamp stamp;
    stamp.segments = model_.segments.size();
    stamp.branches = model_.segments.BranchCount;
    if (!model_.segments.empty()) {
        const TPoint3D& tip = model_.segments.back().EndPoint;
        stamp.tip_x = tip.X;
        stamp.tip_y = tip.Y;
        stamp.tip_z = tip.Z;
    }
    return stamp;
}

// The preview is made again only when the tree moved on (meshing a large
// tree takes a while), and only while it is shown. It meshes from the
// generator every Plant of this tree starts from, so it shows what Plant
// writes.
void TMain::updatePreview() {
    if (!Preview1->isVisible())
        return;
    const PreviewStamp stamp = previewStamp();
    if (preview_stamp_ != stamp) {
        const BusyCursor busy;
        Preview1->showTreeOf(model_.segments, model_.levels, model_.shapes, plantingRandom());
        preview_stamp_ = stamp;
    }
    Preview1->setView(view_);
}

void TMain::Autoredraw1Click() {
    view_.AutoRedraw = Autoredraw1->isChecked();
    if (view_.AutoRedraw)
        ViewArea1->DrawTree();
}

// ---------------------------------------------------------------- help

void TMain::showHelpForFocus() {
    const QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr || (focused != this && !isAncestorOf(focused)))
        focused = this;
    help_.showContext(helpContextFor(focused));
}

bool TMain::eventFilter(QObject* watched, QEvent* event) {
    // F1 while the view menu is open shows the menu's topic.
    if (watched == PopupMenu1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            PopupMenu1->close();
            help_.showContext(helpContextFor(PopupMenu1));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- fitting the font

void TMain::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange && StatusLine1 != nullptr) {
        fitControls();
        FormResize();
    }
}

void TMain::fitControls() {
    // The File page: the command buttons one under the other, the recent
    // files beside Get..., the picture right of them, the file name below.
    QSize button(kFileButtonWidth, kFileButtonHeight);
    for (const QPushButton* b : {BitBtn7, BitBtn1, BitBtn9, BitBtn2, BitBtn3})
        button = fittedSize(*b, button);
    int y = kFileButtonTop;
    for (QPushButton* b : {BitBtn7, BitBtn1, BitBtn9, BitBtn2}) {
        b->setGeometry(QRect(QPoint(kFileLeft, y), button));
        y += button.height() + kFileButtonGap;
    }
    BitBtn3->setGeometry(QRect(QPoint(kFileLeft, y + kPlantGap), button));
    RecentButton->setGeometry(kFileLeft + button.width() + 2, BitBtn1->y(),
                              std::max(20, RecentButton->sizeHint().width()), button.height());
    Image1->move(std::max(kPictureLeft, RecentButton->geometry().right() + 2), kFileButtonTop);
    const QSize name_caption = fittedSize(*Label2, {120, 18});
    Label2->setGeometry(kFileLeft, std::max(kFileNameTop, BitBtn3->geometry().bottom() + 12),
                        name_caption.width(), name_caption.height());
    Label3->setGeometry(kFileLeft, Label2->geometry().bottom() + 1, 236,
                        std::max(40, 2 * Label3->fontMetrics().lineSpacing() + 4));
    // The sample trees below the file name, out of the designed controls' way.
    SamplesButton->setGeometry(QRect(QPoint(kFileLeft, Label3->geometry().bottom() + 6),
                                     fittedSize(*SamplesButton, button)));
    BitBtn4->resize(fittedSize(*BitBtn4, {89, kFileButtonHeight}));
    // The design leaves 15 pixels right of the picture.
    const int file_width = std::max(Image1->geometry().right(), Label3->geometry().right()) + 16;
    // Close sits in the lower right corner: above it must be nothing that
    // shares its columns.
    const int close_left = file_width - kCloseMargin - BitBtn4->width();
    int file_height = SamplesButton->geometry().bottom() + 5;
    for (const QWidget* w :
         {static_cast<QWidget*>(Image1), static_cast<QWidget*>(Label3),
          static_cast<QWidget*>(BitBtn3), static_cast<QWidget*>(SamplesButton)}) {
        if (w->geometry().right() >= close_left - 4)
            file_height = std::max(file_height, w->geometry().bottom() + 5 + BitBtn4->height() +
                                                    kCloseMargin + kHeaderHeight);
    }

    // The Properties page: the level list, Add and Delete beside it, Grow,
    // the bevel, and the rows below it.
    const QSize level_caption = fittedSize(*Label1, {137, 18});
    Label1->setGeometry(16, 4, level_caption.width(), level_caption.height());
    ListBox1->setGeometry(16, Label1->geometry().bottom() + 3, 137, 65);
    const QSize list_button = fittedSize(*BitBtn6, fittedSize(*BitBtn5, {49, 25}));
    const int list_button_left = std::max(160, ListBox1->geometry().right() + 8);
    BitBtn5->setGeometry(QRect(QPoint(list_button_left, ListBox1->y()), list_button));
    BitBtn6->setGeometry(QRect(
        QPoint(list_button_left, std::max(64, BitBtn5->geometry().bottom() + 16)), list_button));
    BitBtn10->setGeometry(QRect(QPoint(std::max(240, BitBtn5->geometry().right() + 32), 32),
                                fittedSize(*BitBtn10, {73, 49})));
    const int bevel_top =
        std::max({96, ListBox1->geometry().bottom() + 8, BitBtn6->geometry().bottom() + 8,
                  BitBtn10->geometry().bottom() + 8});
    Bevel1->move(0, bevel_top);
    property_top_ = bevel_top + 4;
    PropertyPage1->fitToFont();
    const QSize rows = PropertyPage1->minimumContentSize();
    const int properties_width = std::max(BitBtn10->geometry().right() + 1 + 16, rows.width());
    const int properties_height = property_top_ + rows.height();

    const int tabs = TabbedNotebook1->tabBar()->sizeHint().height();
    notebook_minimum_ = QSize(std::max({file_width, properties_width, kNotebookWidth - 2}) + 2,
                              std::max(file_height, properties_height) + tabs);
    notebook_width_ = std::max(notebook_width_, notebook_minimum_.width());
    fitStatusLine();
    updateMinimumSize();
}

void TMain::updateMinimumSize() {
    // The view keeps room for its two scroll bars.
    constexpr int kViewMinimum = kScrollBarThickness + kTurnBarLength;
    const int width =
        std::max(notebook_minimum_.width() + kViewMinimum, StatusLine1->minimumSizeHint().width());
    const int form = std::max(notebook_minimum_.height() + kHeaderHeight,
                              kTiltBarLength + kScrollBarThickness + kHeaderHeight);
    setMinimumSize(width, form + StatusLine1->height());
}

// ---------------------------------------------------------------- the mouse on the view

void TMain::showAnglesOnBars() {
    const QSignalBlocker quiet_turn(ScrollBar1);
    const QSignalBlocker quiet_tilt(ScrollBar2);
    ScrollBar1->setValue(scrollPositionOf(view_.CurZradians));
    ScrollBar2->setValue(scrollPositionOf(view_.CurXYradians));
}

void TMain::viewDragged(QPoint delta) {
    ViewState turned = view_;
    dragView(turned, delta.x(), delta.y());
    // A turn that would put the tree beyond what can be drawn is not taken.
    if (!drawable(projectedBounds(model_.segments, turned), turned, ViewArea1->viewSize()))
        return;
    view_ = turned;
    showAnglesOnBars();
    ViewArea1->DrawTree();
}

void TMain::viewPanned(QPoint delta) {
    ViewState moved = view_;
    moved.OffsetX += delta.x();
    moved.OffsetY += delta.y();
    if (!drawable(projectedBounds(model_.segments, moved), moved, ViewArea1->viewSize()))
        return;
    view_ = moved;
    ViewArea1->DrawTree();
}

void TMain::viewWheeled(QPointF at, int eighths) {
    const ViewFrame frame =
        zoomAbout(view_, ViewArea1->viewSize(), at.x(), at.y(), wheelZoomFactor(eighths));
    ViewState zoomed = view_;
    zoomed.Zoom = frame.zoom;
    zoomed.OffsetX = frame.offset_x;
    zoomed.OffsetY = frame.offset_y;
    // Zooming in stops where the tree would no longer fit 16-bit
    // coordinates, rather than ending in a range error.
    if (!drawable(projectedBounds(model_.segments, zoomed), zoomed, ViewArea1->viewSize()))
        return;
    view_ = zoomed;
    ViewArea1->DrawTree();
}

void TMain::Fit1Click() {
    if (model_.segments.size() <= 1) {
        dialogs_.warning(text(kNoTreeGrown));
        return;
    }
    const std::optional<ViewFrame> frame =
        fitView(model_.segments, view_, ViewArea1->viewSize(), kFitMargin);
    if (!frame)
        return;
    view_.Zoom = frame->zoom;
    view_.OffsetX = frame->offset_x;
    view_.OffsetY = frame->offset_y;
    ViewArea1->DrawTree();
}

// ---------------------------------------------------------------- undo and unsaved work

void TMain::buildUndoActions() {
    history_ = new DescriptionHistory(*this, this);
    PropertyPage1->setHistory(history_);
    UndoAction = history_->stack().createUndoAction(this, text("Undo"));
    UndoAction->setShortcuts(undoKeys());
    RedoAction = history_->stack().createRedoAction(this, text("Redo"));
    RedoAction->setShortcuts(redoKeys());
    // The window has no menu bar: the view's menu shows the two commands, with
    // their keys and the step they would take, so they can be found at all.
    PopupMenu1->addSeparator();
    for (QAction* action : {UndoAction, RedoAction}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        PopupMenu1->addAction(action);
    }
    connect(history_, &DescriptionHistory::historyChanged, this, &TMain::updateTitle);
}

TLeafShape& TMain::undoUserLeaf() {
    return model_.shapes[kUserLeaf];
}

QString TMain::undoFileName() const {
    return Label3->text();
}

void TMain::setUndoFileName(const QString& name) {
    Label3->setText(name);
}

void TMain::showRestoredLevels() {
    refillLevelList();
    if (const std::optional<int> current = model_.levels.currentIndex())
        selectLevelItem(*current);
    PropertyPage1->reload();
    assert(ListBox1->count() == model_.levels.CountLevels());
    updateTitle();
}

bool TMain::descriptionChanged() const {
    // An empty list that belongs to no file holds nothing to lose.
    if (model_.levels.empty() && Label3->text() == text(kNoName))
        return false;
    return history_->changed();
}

void TMain::updateTitle() {
    const bool nothing_loaded = model_.levels.empty() && Label3->text() == text(kNoName);
    setWindowTitle(windowTitleFor(Label3->text(), nothing_loaded, descriptionChanged()));
}

bool TMain::mayDropDescription(const QWidget* command) {
    // A value typed and not stored yet is part of the work: it is asked
    // about, and saving stores it first (or stops at a value that does not
    // store, which the user is told).
    const bool typed = PropertyPage1->typedSinceStore();
    return ui::mayDropDescription(
        dialogs_, Label3->text(), typed || descriptionChanged(),
        [this, command] { return PropertyPage1->storeTyped(command) && saveDescription(); });
}

void TMain::showNoTree() {
    planted_from_.reset();
    StatusLine1->showNoTree();
}

// ---------------------------------------------------------------- the window between runs

void TMain::restoreWindow(const WindowSettings& stored) {
    recent_files_.clear();
    for (const std::string& name : stored.files)
        recent_files_.append(QString::fromStdString(name));
    fillRecentMenu();
    if (stored.ControlWidth > 0)
        notebook_width_ = stored.ControlWidth;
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

WindowSettings TMain::windowNow() const {
    WindowSettings now;
    const bool maximized = isMaximized() && normalGeometry().isValid();
    const QRect place = maximized ? normalGeometry() : geometry();
    now.placed = true;
    now.Left = place.x();
    now.Top = place.y();
    now.Width = place.width();
    now.Height = place.height();
    now.Maximized = isMaximized();
    now.ControlWidth = notebook_width_;
    for (const QString& name : recent_files_)
        now.files.push_back(name.toStdString());
    return now;
}

// ---------------------------------------------------------------- recent files

void TMain::rememberFile(const QString& file_name) {
    recent_files_.removeAll(file_name);
    recent_files_.prepend(file_name);
    while (recent_files_.size() > kRecentFileCount)
        recent_files_.removeLast();
    fillRecentMenu();
}

void TMain::fillRecentMenu() {
    if (RecentButton == nullptr)
        return;
    QMenu* menu = RecentButton->menu();
    menu->clear();
    for (int i = 0; i < recent_files_.size(); ++i) {
        const QString name = recent_files_[i];
        // "&1 oak.dat" and so on, the folder in the tip.
        QAction* item =
            menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(name).fileName()),
                            this, [this, name] { openRecentFile(name); });
        item->setToolTip(name);
        item->setStatusTip(name);
    }
    menu->setToolTipsVisible(true);
    RecentButton->setEnabled(!recent_files_.isEmpty());
}

void TMain::openRecentFile(const QString& file_name) {
    // A file that is gone leaves the list, and the levels stay as they are.
    if (!QFileInfo::exists(file_name)) {
        recent_files_.removeAll(file_name);
        fillRecentMenu();
        dialogs_.error(
            QStringLiteral("Cannot open '%1': %2").arg(file_name, text(systemErrorText(ENOENT))));
        return;
    }
    if (!mayDropDescription(RecentButton))
        return;
    fopen.file_name = file_name;
    getFile(file_name);
}

}  // namespace vimble::ui
