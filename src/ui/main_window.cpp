#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyle>
#include <algorithm>
#include <cassert>
#include <new>
#include <numbers>
#include <optional>

#include "export/export_model.h"
#include "grow/growth.h"
#include "tree/error.h"
#include "tree/numeric.h"
#include "tree/property_file.h"
#include "ui/busy_cursor.h"
#include "ui/file_page_picture.h"
#include "ui/help_context.h"
#include "ui/help_system.h"
#include "ui/picture_label.h"
#include "ui/plant_dialog.h"
#include "ui/property_page.h"
#include "ui/settings/program_settings.h"
#include "ui/tabbed_notebook.h"
#include "ui/view_area.h"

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
      notebook_width_(kNotebookWidth) {
    buildForm();
    buildViewArea();
    buildScrollBars();
    buildHeader();
    buildNotebook();
    buildPopupMenu();
    buildFileDialogs();
    installHelpKey();
    installPageKeys();
    FormCreate();
    FormResize();
}

TMain::~TMain() {
    FormDestroy();
}

// ---------------------------------------------------------------- set-up

void TMain::buildForm() {
    setWindowTitle(text(kMainCaption));
    resize(kClientWidth, kClientHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect place(QPoint(), size());
        place.moveCenter(screen->availableGeometry().center());
        move(place.topLeft());
    }
    setToolTip(text(kWindowHint));
    setHelpContext(this, kHelpMainWindow);
}

void TMain::buildViewArea() {
    ViewArea1 = new ViewArea(model_.segments, view_, dialogs_, this);
    ViewArea1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ViewArea1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { showPopupMenu(ViewArea1, pos); });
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
    // The file commands are stacked at the left, Plant... below a gap.
    constexpr int kLeft = 16;
    constexpr int kWidth = 105;
    constexpr int kHeight = 33;
    BitBtn7 = makeButton(page, "&New", QStyle::SP_FileIcon, {kLeft, 16, kWidth, kHeight});
    BitBtn1 =
        makeButton(page, "&Get...", QStyle::SP_DialogOpenButton, {kLeft, 56, kWidth, kHeight});
    BitBtn9 = makeButton(page, "Save &as...", QStyle::SP_DriveHDIcon, {kLeft, 96, kWidth, kHeight});
    BitBtn2 = makeButton(page, "&Save", QStyle::SP_DialogSaveButton, {kLeft, 136, kWidth, kHeight});
    // "&Plant..." would share Alt+P with the "&Properties" tab, which is
    // always on show; L is free on this page.
    BitBtn3 = makeButton(page, "P&lant...", QStyle::SP_ArrowRight, {kLeft, 192, kWidth, kHeight});
    BitBtn7->setToolTip(text("Click to clear current properties"));
    BitBtn1->setToolTip(text("Click to read properties from disk"));
    BitBtn9->setToolTip(
        text("Click to save properties to disk (with a difrent name as specified in file name)"));
    BitBtn2->setToolTip(text("Click to save properties to disk"));
    BitBtn3->setToolTip(text("Click to save current tree to disk"));
    for (QPushButton* b : {BitBtn7, BitBtn1, BitBtn9, BitBtn2, BitBtn3})
        setHelpContext(b, kHelpFile);
    connect(BitBtn7, &QPushButton::clicked, this, &TMain::BitBtn7Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TMain::BitBtn1Click);
    connect(BitBtn9, &QPushButton::clicked, this, &TMain::tbun);
    connect(BitBtn2, &QPushButton::clicked, this, &TMain::BitBtn9Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TMain::PlantCommand);

    // Close: the glyph right of the text, small grey text. Placed by FormResize.
    BitBtn4 = makeButton(page, "&Close", QStyle::SP_DialogCloseButton, {0, 0, 89, kHeight});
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
    Label2->setGeometry(kLeft, 236, 120, 18);
    // Label3 is the only record of the current file name (Save reads it
    // back), so it holds the whole name as plain text and wraps when long.
    Label3 = new QLabel(text(kNoName), page);
    Label3->setTextFormat(Qt::PlainText);
    Label3->setWordWrap(true);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label3->setGeometry(kLeft, 254, 236, 40);

    Image1 = new PictureLabel(page);
    Image1->setPixmap(filePagePicture(kPictureSize));
    Image1->setGeometry(144, 16, kPictureSize, kPictureSize);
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

    auto* bevel = new QFrame(page);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(0, 96, 369, 2);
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
}

void TMain::buildFileDialogs() {
    const FileFilter properties{text("Tree properties *.dat"), text("*.dat")};
    fopen = FileDialogSettings{text("Tree properties"), {properties}, text("dat"), QString()};
    fsave = FileDialogSettings{text("Save properties"), {properties}, text("dat"), QString()};
    saver1 =
        FileDialogSettings{text("Plant tree to disk"), plantFilters(), text("cob"), text("tree")};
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
    InitLeafShapes(model_.shapes);
    ViewArea1->forgetPendingDraw();
}

void TMain::FormDestroy() {
    WriteSettings();
}

void TMain::ReadSettings() {
    const ProgramSettings s = readSettings(settings_path_);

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
    try {
        writeSettings(settings_path_, s);
    } catch (const Error& e) {
        dialogs_.error(text(e.what()));
    }
}

void TMain::closeEvent(QCloseEvent* event) {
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
    const int above_header = std::max(0, height() - kHeaderHeight);
    Header1->setGeometry(0, above_header, client_width, kHeaderHeight);
    TabbedNotebook1->placeAt(
        QRect(client_width - notebook_width_, 0, notebook_width_, above_header));
    ViewArea1->setGeometry(0, 0, std::max(0, client_width - notebook_width_), above_header);
    // The header's border follows the view's edge when the window is resized.
    const QSignalBlocker quiet(Header1);
    Header1->resizeSection(0, ViewArea1->width());
}

void TMain::FormResize() {
    alignControls();
    const int client_height = height();
    ScrollBar2->move(0,
                     client_height - ScrollBar2->height() - ScrollBar1->height() - kHeaderHeight);
    ScrollBar1->move(ScrollBar2->width(), client_height - ScrollBar1->height() - kHeaderHeight);
    ScrollBar1->raise();
    ScrollBar2->raise();
    const QSize page = TabbedNotebook1->clientSize();
    PropertyPage1->placeAt(
        {0, PropertyPage::kTop, page.width(), std::max(0, page.height() - PropertyPage::kTop)});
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
}

void TMain::BitBtn6Click() {
    const int k = selectedLevelItem();
    if (k < 0)
        return;
    if (ListBox1->count() == 1) {
        clearLevels();
        // A tree whose levels are all gone can no longer be planted; the
        // view shows that rather than the tree it no longer has.
        model_.segments.ClearSegments();
        ViewArea1->DrawTree();
        return;
    }
    const int s = k == 0 ? 0 : k - 1;
    // The user leaf is saved inside level 1's record; when level 1 goes, the
    // level that takes its place carries it on, or the next Save loses it.
    const bool moves_user_leaf = k == 0 && hasUserLeafBlock(model_.levels[0]);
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
    std::optional<QString> failure;
    {
        const BusyCursor busy;
        try {
            GrowTree(model_.levels, model_.segments, model_.rnd);
        } catch (const Error& e) {
            // The segments grown before the error stay and are drawn.
            failure = text(e.what());
        } catch (const std::bad_alloc&) {
            failure = text(kOutOfMemory);
        }
    }
    if (failure)
        dialogs_.error(*failure);
    ViewArea1->DrawTree();
}

// ---------------------------------------------------------------- file commands

void TMain::BitBtn7Click() {
    model_.segments.ClearSegments();
    clearLevels();
    Label3->setText(text(kNoName));
    TabbedNotebook1->setPageIndex(kPropertiesPage);
    // The view shows what Plant would write: nothing.
    ViewArea1->DrawTree();
}

void TMain::BitBtn1Click() {
    const std::optional<FileAnswer> answer = dialogs_.openFile(fopen);
    if (!answer)
        return;
    fopen.file_name = answer->file_name;
    // The old levels go, and with them the rows that showed one of them and
    // the tree grown from them; the view shows that at once.
    model_.segments.ClearSegments();
    clearLevels();
    ViewArea1->DrawTree();
    std::optional<QString> failure;
    LoadReport report;
    try {
        report = LoadProperties(fileNameOf(answer->file_name), model_.levels, model_.shapes);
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
        dialogs_.error(*failure);
        return;
    }
    Label3->setText(answer->file_name);
    TabbedNotebook1->setPageIndex(kPropertiesPage);
    if (report.warning)
        dialogs_.warning(text(*report.warning));
}

void TMain::BitBtn9Click() {
    if (!PropertyPage1->storeTyped(BitBtn2))
        return;
    if (Label3->text() == text(kNoName)) {
        SaveAs();
        return;
    }
    if (model_.levels.empty()) {
        dialogs_.warning(text(kNoPropertiesSet));
        return;
    }
    try {
        SaveProperties(fileNameOf(Label3->text()), model_.levels);
    } catch (const Error& e) {
        dialogs_.error(text(e.what()));
    }
}

void TMain::tbun() {
    if (!PropertyPage1->storeTyped(BitBtn9))
        return;
    SaveAs();
}

void TMain::SaveAs() {
    if (model_.levels.empty()) {
        dialogs_.warning(text(kNoPropertiesSet));
        return;
    }
    const std::optional<FileAnswer> answer = dialogs_.saveFile(fsave);
    if (!answer)
        return;
    fsave.file_name = answer->file_name;
    try {
        SaveProperties(fileNameOf(answer->file_name), model_.levels);
    } catch (const Error& e) {
        dialogs_.error(text(e.what()));
        return;
    }
    Label3->setText(answer->file_name);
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
    if (!target.format)
        return;
    try {
        const BusyCursor busy;
        ExportModel(*target.format, fileNameOf(target.file_name), model_.segments, model_.levels,
                    model_.shapes, model_.rnd);
    } catch (const Error& e) {
        dialogs_.error(text(e.what()));
    } catch (const std::bad_alloc&) {
        dialogs_.error(text(kOutOfMemory));
    }
}

void TMain::Image1Click() {
    help_.showContext(kHelpContents);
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

}  // namespace vimble::ui
