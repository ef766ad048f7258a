#include "ui/level_page/level_page.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <algorithm>
#include <cassert>
#include <new>
#include <optional>
#include <utility>

#include "export/model_size.h"
#include "tree/error.h"
#include "tree/leaf_shape.h"
#include "ui/help/help_context.h"
#include "ui/level_page/description_history.h"
#include "ui/level_page/grow_seed.h"
#include "ui/level_page/property_page.h"
#include "ui/level_page/seed_box.h"
#include "ui/main_window/busy_cursor.h"
#include "ui/main_window/control_fit.h"
#include "ui/main_window/model.h"
#include "ui/main_window/status_line.h"
#include "ui/main_window/window_texts.h"
#include "ui/platform/dialogs.h"
#include "ui/view_pane/view_pane.h"

namespace vimble::ui {

namespace {

// Places of the window design on the Properties page, in pixels.
constexpr int kPageWidth = 369;
constexpr int kPageHeight = 384 - 17;
constexpr int kListLeft = 16;
constexpr int kListWidth = 137;
constexpr int kListHeight = 65;
constexpr int kCaptionTop = 4;
constexpr int kCaptionHeight = 18;
constexpr int kListButtonLeft = 160;
constexpr int kListButtonWidth = 49;
constexpr int kListButtonHeight = 25;
constexpr int kDeleteTop = 64;
constexpr int kGrowLeft = 240;
constexpr int kGrowTop = 32;
constexpr int kGrowWidth = 73;
constexpr int kGrowHeight = 49;
constexpr int kBevelTop = 96;

QString text(const char* s) {
    return QString::fromUtf8(s);
}

QPushButton* makeButton(QWidget* parent, const char* caption, const QRect& place) {
    auto* button = new QPushButton(text(caption), parent);
    button->setGeometry(place);
    return button;
}

QString levelItemText(int number) {
    return QStringLiteral("Branch%1").arg(number);
}

}  // namespace

LevelPage::LevelPage(Model& model, Dialogs& dialogs, DescriptionHistory& history,
                     StatusLine& status_line, ViewPane& view_pane, QWidget* parent)
    : QWidget(parent),
      model_(model),
      dialogs_(dialogs),
      history_(history),
      status_line_(status_line),
      view_pane_(view_pane),
      rows_top_(PropertyPage::kTop) {
    levelCaption = new QLabel(text("Level:"), this);
    levelCaption->setGeometry(kListLeft, kCaptionTop, kListWidth, kCaptionHeight);
    levelList = new QListWidget(this);
    levelList->setGeometry(kListLeft, 24, kListWidth, kListHeight);
    levelList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Scrolled by whole items, a list whose last row is partly covered
    // stops one item short with a blank row below the last level, and
    // keeps that after Delete or Undo; scrolled by pixels the last level
    // always sits at the bottom.
    levelList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    levelList->setToolTip(text("Select to view level's properties"));
    // Add and Delete are too small for a glyph beside the text.
    addButton =
        makeButton(this, "&Add", {kListButtonLeft, 24, kListButtonWidth, kListButtonHeight});
    addButton->setToolTip(text("Click to add 1 level"));
    deleteButton = makeButton(this, "&Delete",
                              {kListButtonLeft, kDeleteTop, kListButtonWidth, kListButtonHeight});
    deleteButton->setToolTip(text("Click to delete selected level"));
    growButton = makeButton(this, "&Grow", {kGrowLeft, kGrowTop, kGrowWidth, kGrowHeight});
    growButton->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    growButton->setToolTip(text("Click to grow tree with current properties."));
    // Above Grow, in the room the design leaves there.
    autoGrowBox = new QCheckBox(text("A&uto grow"), this);
    autoGrowBox->setGeometry(kGrowLeft, kCaptionTop, kGrowWidth + 8, kCaptionHeight);
    autoGrowBox->setToolTip(
        text("Check to grow the tree again after each change, while it grows in a blink"));
    for (QWidget* w : std::initializer_list<QWidget*>{levelList, addButton, deleteButton,
                                                      growButton, autoGrowBox})
        setHelpContext(w, kHelpLevelList);
    // Programmatic selections block the list's signals, so this runs only
    // when the user picks a level.
    connect(levelList, &QListWidget::itemSelectionChanged, this, &LevelPage::levelListClicked);
    connect(levelList, &QListWidget::itemClicked, this, &LevelPage::levelListClicked);
    connect(addButton, &QPushButton::clicked, this, &LevelPage::addClicked);
    connect(deleteButton, &QPushButton::clicked, this, &LevelPage::deleteClicked);
    connect(growButton, &QPushButton::clicked, this, &LevelPage::growClicked);

    bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(0, kBevelTop, kPageWidth, 2);
    // The rows of level properties and their tab set fill the rest of the
    // page; placeRows keeps the tab set at the page's bottom.
    propertyPage = new PropertyPage(model_.levels, model_.shapes, dialogs_, this);
    propertyPage->placeAt({0, PropertyPage::kTop, kPageWidth, kPageHeight - PropertyPage::kTop});
    propertyPage->setHistory(&history_);
    connect(&history_, &DescriptionHistory::levelEdited, this, &LevelPage::levelEdited);
}

void LevelPage::setEditors(ProfileEditing* profiles, LeafShapeEditing* leaves) {
    propertyPage->setEditors(profiles, leaves);
}

// ---------------------------------------------------------------- layout

QSize LevelPage::fitToFont() {
    // The level list, Add and Delete beside it, Grow, the bevel, and the
    // rows below it.
    const QSize caption = fittedSize(*levelCaption, {kListWidth, kCaptionHeight});
    levelCaption->setGeometry(kListLeft, kCaptionTop, caption.width(), caption.height());
    levelList->setGeometry(kListLeft, levelCaption->geometry().bottom() + 3, kListWidth,
                           kListHeight);
    const QSize list_button =
        fittedSize(*deleteButton, fittedSize(*addButton, {kListButtonWidth, kListButtonHeight}));
    const int list_button_left = std::max(kListButtonLeft, levelList->geometry().right() + 8);
    addButton->setGeometry(QRect(QPoint(list_button_left, levelList->y()), list_button));
    deleteButton->setGeometry(
        QRect(QPoint(list_button_left, std::max(kDeleteTop, addButton->geometry().bottom() + 16)),
              list_button));
    const int grow_left = std::max(kGrowLeft, addButton->geometry().right() + 32);
    autoGrowBox->setGeometry(QRect(QPoint(grow_left, kCaptionTop),
                                   fittedSize(*autoGrowBox, {kGrowWidth + 8, kCaptionHeight})));
    growButton->setGeometry(
        QRect(QPoint(grow_left, std::max(kGrowTop, autoGrowBox->geometry().bottom() + 4)),
              fittedSize(*growButton, {kGrowWidth, kGrowHeight})));
    const int bevel_top =
        std::max({kBevelTop, levelList->geometry().bottom() + 8,
                  deleteButton->geometry().bottom() + 8, growButton->geometry().bottom() + 8});
    bevel->move(0, bevel_top);
    rows_top_ = bevel_top + 4;
    propertyPage->fitToFont();
    const QSize rows = propertyPage->minimumContentSize();
    const int right = std::max(growButton->geometry().right(), autoGrowBox->geometry().right());
    return QSize(std::max(right + 1 + 16, rows.width()), rows_top_ + rows.height());
}

void LevelPage::placeRows(QSize size) {
    propertyPage->placeAt({0, rows_top_, size.width(), std::max(0, size.height() - rows_top_)});
}

// ---------------------------------------------------------------- the level list

int LevelPage::selectedLevelItem() const {
    const QList<QListWidgetItem*> items = levelList->selectedItems();
    return items.isEmpty() ? -1 : levelList->row(items.constFirst());
}

void LevelPage::selectLevelItem(int index) {
    const QSignalBlocker quiet(levelList);
    levelList->setCurrentRow(index);
}

void LevelPage::clearLevels() {
    model_.levels.ClearLevels();
    {
        const QSignalBlocker quiet(levelList);
        levelList->clear();
    }
    // Tabs 1 and 2 between them list every row control.
    propertyPage->ShowPage(1, false);
    propertyPage->ShowPage(2, false);
}

void LevelPage::refillLevelList() {
    const QSignalBlocker quiet(levelList);
    levelList->clear();
    for (int i = 1; i <= model_.levels.CountLevels(); ++i)
        levelList->addItem(levelItemText(i));
}

void LevelPage::showRestoredLevels() {
    refillLevelList();
    if (const std::optional<int> current = model_.levels.currentIndex())
        selectLevelItem(*current);
    propertyPage->reload();
    assert(levelList->count() == model_.levels.CountLevels());
}

void LevelPage::forgetGrownTree() {
    model_.segments.ClearSegments();
    model_.planted_from.reset();
    status_line_.showNoTree();
}

void LevelPage::addClicked() {
    model_.levels.AddLevel(model_.generators.Deviation);
    levelList->addItem(levelItemText(model_.levels.CountLevels()));
    assert(levelList->count() == model_.levels.CountLevels());
    history_.recordAdd(model_.levels[model_.levels.CountLevels() - 1]);
}

void LevelPage::deleteClicked() {
    const int k = selectedLevelItem();
    if (k < 0)
        return;
    const TLevel removed = model_.levels[k];
    if (levelList->count() == 1) {
        clearLevels();
        // A tree whose levels are all gone can no longer be planted; the
        // view shows that rather than the tree it no longer has.
        forgetGrownTree();
        view_pane_.drawTree();
        history_.recordDelete(k, removed, 0, std::nullopt);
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
            failure = QString::fromStdString(e.what());
        }
    }
    {
        const QSignalBlocker quiet(levelList);
        delete levelList->takeItem(k);
    }
    selectLevelItem(s);
    model_.levels.SelectLevel(s);
    // The captions and rows follow the level now selected: deleting the
    // first level makes level 1 of another, and its length profile (the user
    // leaf) must not show as a thumbnail.
    propertyPage->ShowPage(propertyPage->currentTab(), true);
    propertyPage->LoadPage(propertyPage->currentTab());
    assert(levelList->count() == model_.levels.CountLevels());
    if (new_first)
        new_first->after = model_.levels[0];
    history_.recordDelete(k, removed, s, new_first);
    if (failure)
        dialogs_.error(*failure);
}

void LevelPage::levelListClicked() {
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
    propertyPage->ShowPage(propertyPage->currentTab(), true);
    propertyPage->LoadPage(propertyPage->currentTab());
}

// ---------------------------------------------------------------- Grow

void LevelPage::growClicked() {
    assert(levelList->count() == model_.levels.CountLevels());
    // Grow what the page shows, typed values included; a value that does
    // not store stops the command rather than growing the old one.
    if (!propertyPage->storeTyped(growButton))
        return;
    if (levelList->count() == 0) {
        dialogs_.warning(text(kTryWithAdd));
        return;
    }
    // This Grow takes in whatever change waited for an automatic one.
    auto_grow_pending_ = false;
    growTree(SeedChoice::kFresh);
}

void LevelPage::growTree(SeedChoice choice) {
    // A kept seed grows the tree it grew before; otherwise every Grow takes
    // a fresh one from the clock-seeded generator. Growing again by itself
    // keeps the seed on show, so that only the change shows.
    SeedBox& seed_box = *status_line_.Seed;
    const std::string shown = seed_box.seedText().toStdString();
    const std::optional<uint64_t> shown_seed = parseSeedText(shown);
    uint64_t seed = 0;
    if (seed_box.kept()) {
        if (!shown_seed) {
            dialogs_.error(QString::fromStdString(invalidSeedText(shown)));
            return;
        }
        seed = *shown_seed;
    } else if (choice == SeedChoice::kShown && shown_seed) {
        seed = *shown_seed;
    } else {
        seed = freshSeed(model_.rnd);
    }
    std::optional<QString> failure;
    model_.planted_from.reset();
    QElapsedTimer clock;
    clock.start();
    {
        const BusyCursor busy;
        try {
            model_.planted_from = growFromSeed(model_.levels, model_.segments, seed);
        } catch (const Error& e) {
            // The segments grown before the error stay and are drawn.
            failure = QString::fromStdString(e.what());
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
    status_line_.showGrown(facts);
    emit grown();
    if (failure)
        dialogs_.error(*failure);
    view_pane_.drawTree();
}

// ---------------------------------------------------------------- Auto grow

bool LevelPage::autoGrow() const {
    return autoGrowBox->isChecked();
}

void LevelPage::setAutoGrow(bool on) {
    autoGrowBox->setChecked(on);
}

void LevelPage::levelEdited() {
    if (!autoGrow() || auto_grow_pending_)
        return;
    // Not in the middle of the change: the edit box, the editor or the
    // command that stored it finishes first, and one Grow takes in every
    // store of the same action.
    auto_grow_pending_ = true;
    QMetaObject::invokeMethod(this, &LevelPage::growNowIfPending, Qt::QueuedConnection);
}

void LevelPage::growNowIfPending() {
    if (!std::exchange(auto_grow_pending_, false) || !autoGrow())
        return;
    // A press on Grow (leaving an edit box for it stores the box) grows
    // anyway, when the button is released.
    if (growButton->isDown())
        return;
    // Only a tree on screen grows again, and only a small one: New, Get and
    // Delete leave none, and a large tree waits for Grow.
    const std::size_t segments = model_.segments.size();
    if (model_.levels.empty() || segments <= 1 || segments - 1 > kAutoGrowSegmentLimit)
        return;
    growTree(SeedChoice::kShown);
}

}  // namespace vimble::ui
