#include "ui/level_page/property_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabBar>
#include <algorithm>
#include <cassert>
#include <utility>

#include "tree/error.h"
#include "ui/help/help_context.h"
#include "ui/level_page/description_history.h"
#include "ui/level_page/thumbnail.h"
#include "ui/main_window/control_fit.h"
#include "ui/platform/dialogs.h"

namespace vimble::ui {

namespace {

// Places of the window design, measured on the Properties page.
constexpr std::array<int, kPropertyRowCount> kLabelTop{136, 184, 232};
constexpr std::array<int, kPropertyRowCount> kEditTop{128, 176, 224};
constexpr std::array<int, kPropertyRowCount> kPanelTop{120, 168, 216};
constexpr int kLabelLeft = 16;
constexpr int kLabelWidth = 140;
constexpr int kLabelHeight = 16;
constexpr int kEditLeft = 160;
constexpr int kEditWidth = 57;
constexpr int kEditHeight = 24;
constexpr int kPanelLeft = 248;
constexpr int kLeastPanelGap = 8;  // between an edit box and its thumbnail
constexpr int kFourthRowTop = 280;
constexpr int kComboTop = 272;
constexpr int kComboWidth = 153;
constexpr int kCheckBoxWidth = 158;

constexpr char kEnter = 13;
constexpr char kEscape = 27;

// A designed page position, in the coordinates of this widget.
int onPage(int y) {
    return y - PropertyPage::kTop;
}

QString text(const char* s) {
    return QString::fromUtf8(s);
}

// Marks a handler as running for as long as it does.
class BusyScope {
  public:
    explicit BusyScope(bool& flag) : flag_(flag), was_(std::exchange(flag, true)) {}
    ~BusyScope() { flag_ = was_; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    bool& flag_;
    bool was_;
};

}  // namespace

PropertyPage::PropertyPage(LevelList& levels, LeafShapes& shapes, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), levels_(levels), shapes_(shapes), dialogs_(dialogs) {
    buildRows();
    buildLeafTypeRow();
    buildTabSet();
    fitToFont();
}

void PropertyPage::setEditors(ProfileEditing* profiles, LeafShapeEditing* leaves) {
    profile_editor_ = profiles;
    leaf_editor_ = leaves;
}

// ---------------------------------------------------------------- set-up

void PropertyPage::buildRows() {
    for (int r = 0; r < kPropertyRowCount; ++r) {
        const auto i = static_cast<std::size_t>(r);
        auto* label = new QLabel(QStringLiteral("_"), this);
        // On the designed text line, and on one line always: a caption too
        // long for the designed width widens the rows (fitToFont), since a
        // caption broken in two reads as two.
        label->setWordWrap(false);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setGeometry(kLabelLeft, onPage(kLabelTop[i]), kLabelWidth, kLabelHeight);
        auto* edit = new QLineEdit(this);
        edit->setGeometry(kEditLeft, onPage(kEditTop[i]), kEditWidth, kEditHeight);
        edit->installEventFilter(this);
        // Typing again after a failed exit is a new attempt, to be reported anew.
        connect(edit, &QLineEdit::textEdited, this, [this] { failed_exit_to_ = nullptr; });
        auto* panel = new ThumbnailPanel(this);
        panel->move(kPanelLeft, onPage(kPanelTop[i]));
        connect(panel->image(), &TImageX::clicked, this, [this, r] { thumbnailClicked(r); });
        for (QWidget* w : std::initializer_list<QWidget*>{label, edit, panel})
            w->hide();
        rowCaptions[i] = label;
        rowEdits[i] = edit;
        rowPanels[i] = panel;
        rowThumbnails[i] = panel->image();
    }
}

void PropertyPage::buildLeafTypeRow() {
    leafTypeCaption = new QLabel(text("Leaf type:"), this);
    leafTypeCaption->setGeometry(kLabelLeft, onPage(kFourthRowTop), kLabelWidth, kLabelHeight);
    leafTypeBox = new QComboBox(this);
    leafTypeBox->move(kEditLeft, onPage(kComboTop));
    leafTypeBox->resize(kComboWidth, leafTypeBox->sizeHint().height());
    for (const char* name : kLeafTypeNames)
        leafTypeBox->addItem(text(name));
    leafTypeBox->addItem(text("Edit user leaf"));
    assert(leafTypeBox->count() == kEditUserLeafItem + 1);
    setHelpContext(leafTypeBox, kHelpLeafMore);
    // `activated` comes for every pick by the user, with the mouse or the
    // keys, and not when the program sets the box: the pick is stored first,
    // then the change runs.
    connect(leafTypeBox, &QComboBox::activated, this, &PropertyPage::leafTypePicked);

    absoluteAngleBox = new QCheckBox(text("Use absolute angle"), this);
    // The text stands left of the box.
    absoluteAngleBox->setLayoutDirection(Qt::RightToLeft);
    absoluteAngleBox->setGeometry(kLabelLeft, onPage(kFourthRowTop) - 4, kCheckBoxWidth, 24);
    // A click is stored at once, so Grow never meets a box the level does not have.
    connect(absoluteAngleBox, &QCheckBox::clicked, this, [this] {
        const BusyScope busy(busy_);
        storeAfterLeaving(absoluteAngleBox);
    });
    for (QWidget* w :
         std::initializer_list<QWidget*>{leafTypeCaption, leafTypeBox, absoluteAngleBox})
        w->hide();
}

void PropertyPage::buildTabSet() {
    tabSet = new QTabBar(this);
    tabSet->setShape(QTabBar::RoundedSouth);
    // Small tabs, as the notebook's, so all seven fit the page's width.
    QFont tab_font = tabSet->font();
    tab_font.setPixelSize(11);
    tabSet->setFont(tab_font);
    tabSet->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 5px; }"));
    tabSet->setExpanding(false);
    tabSet->setDrawBase(true);
    tabSet->setUsesScrollButtons(true);
    for (const PropertyTab& tab : propertyTabs())
        tabSet->addTab(text(tab.caption));
    tabSet->setCurrentIndex(0);
    tabSet->setToolTip(text("Click to switch betwen properties."));
    // A click on a tab takes the focus, so an edit box is left (and stored)
    // before the tab changes; the arrow keys switch tabs from there.
    tabSet->setFocusPolicy(Qt::StrongFocus);
    connect(tabSet, &QTabBar::currentChanged, this, &PropertyPage::tabChosen);
}

void PropertyPage::fitToFont() {
    // Every caption a row label can show, each on one line: the widest
    // sets the least width, the font's line the least height.
    const QFontMetrics metrics = rowCaptions[0]->fontMetrics();
    int label_width = kLabelWidth;
    for (const PropertyTab& tab : propertyTabs())
        for (int r = 0; r < kPropertyRowCount; ++r)
            for (const bool level1 : {false, true})
                label_width = std::max(
                    label_width, metrics.size(0, text(rowCaption(tab, r, level1))).width() + 2);
    const int label_height = std::max(kLabelHeight, metrics.height() + 2);
    const int edit_height = std::max(kEditHeight, rowEdits[0]->minimumSizeHint().height());
    const int edit_left = std::max(kEditLeft, kLabelLeft + label_width + 4);
    // A wider caption pushes the box into the gap before the thumbnail
    // first; the thumbnails move only when that gap is used up.
    const int panel_left = std::max(kPanelLeft, edit_left + kEditWidth + kLeastPanelGap);
    const QSize panel = rowPanels[0]->size();

    // Each row is centred where the design has it: the edit box 20 and the
    // caption 24 below the thumbnail's top. A taller font moves the rows
    // apart, never closer than designed.
    const int top_offset = std::min({0, 20 - edit_height / 2, 24 - label_height / 2});
    const int bottom_offset =
        std::max({panel.height(), 20 + (edit_height + 1) / 2, 24 + (label_height + 1) / 2});
    const int pitch = std::max(kPanelTop[1] - kPanelTop[0], bottom_offset - top_offset + 6);
    int row_top = std::max(onPage(kPanelTop[0]), 4 - top_offset);
    for (std::size_t r = 0; r < kPropertyRowCount; ++r) {
        rowCaptions[r]->setGeometry(kLabelLeft, row_top + 24 - label_height / 2, label_width,
                                    label_height);
        rowEdits[r]->setGeometry(edit_left, row_top + 20 - edit_height / 2, kEditWidth,
                                 edit_height);
        rowPanels[r]->move(panel_left, row_top);
        if (r + 1 < kPropertyRowCount)
            row_top += pitch;
    }
    // The fourth row: the leaf type box beside its caption, or the check box.
    const int fourth =
        std::max(row_top + onPage(kComboTop) - onPage(kPanelTop[2]), row_top + bottom_offset + 14);
    const QSize combo = fittedSize(*leafTypeBox, {kComboWidth, leafTypeBox->sizeHint().height()});
    leafTypeBox->setGeometry(edit_left, fourth, combo.width(), combo.height());
    const QSize caption = fittedSize(*leafTypeCaption, {kLabelWidth, kLabelHeight});
    leafTypeCaption->setGeometry(kLabelLeft, fourth + 8 + (kLabelHeight - caption.height()) / 2,
                                 std::max(label_width, caption.width()), caption.height());
    const QSize check = fittedSize(*absoluteAngleBox, {kCheckBoxWidth, 24});
    absoluteAngleBox->setGeometry(kLabelLeft, fourth + 4, check.width(), check.height());
    const int bottom = std::max({fourth + combo.height(), leafTypeCaption->geometry().bottom() + 1,
                                 absoluteAngleBox->geometry().bottom() + 1});
    minimum_size_ =
        QSize(std::max(std::max({panel_left + panel.width(), leafTypeBox->geometry().right() + 1,
                                 absoluteAngleBox->geometry().right() + 1}) +
                           8,
                       tabSet->sizeHint().width()),
              bottom + 6 + tabSet->sizeHint().height());
    placeTabSet();
}

void PropertyPage::placeAt(const QRect& rect) {
    setGeometry(rect);
    placeTabSet();
}

void PropertyPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeTabSet();
}

void PropertyPage::placeTabSet() {
    const int tab_height = tabSet->sizeHint().height();
    tabSet->setGeometry(0, height() - tab_height, width(), tab_height);
}

// ---------------------------------------------------------------- show, load, store

bool PropertyPage::level1Selected() const {
    return levels_.CurrentLevel() != nullptr && levels_.currentIndex() == 0;
}

void PropertyPage::ShowPage(int t, bool show) {
    if (t < 0 || t >= kPropertyTabCount)
        return;
    leafTypeBox->hide();
    leafTypeCaption->hide();
    absoluteAngleBox->hide();
    if (!show)
        ThumbCaptions = {};
    if (show && levels_.CurrentLevel() == nullptr)
        return;
    const PropertyTab& tab = propertyTabs()[static_cast<std::size_t>(t)];
    const bool level1 = level1Selected();
    for (int r = 0; r < kPropertyRowCount; ++r) {
        const auto i = static_cast<std::size_t>(r);
        const PropertyRow& row = tab.rows[i];
        rowCaptions[i]->setVisible(show);
        rowCaptions[i]->setText(text(rowCaption(tab, r, level1)));
        if (row.edit)
            rowEdits[i]->setVisible(show);
        if (row.thumbnail) {
            rowPanels[i]->setVisible(show && thumbnailShown(tab, r, level1));
            if (show) {
                for (std::size_t c = 0; c < ThumbCaptions[i].size(); ++c)
                    ThumbCaptions[i][c] = text(row.thumbnail->captions[c]);
            }
        }
    }
    if (tab.check_box != nullptr) {
        absoluteAngleBox->setVisible(show);
        setHelpContext(absoluteAngleBox, tab.help_context);
    }
    if (tab.leaf_type && level1) {
        leafTypeCaption->setVisible(show);
        leafTypeBox->setVisible(show);
    }
    for (std::size_t r = 0; r < kPropertyRowCount; ++r) {
        setHelpContext(rowEdits[r], tab.help_context);
        setHelpContext(rowPanels[r], tab.help_context);
    }
}

void PropertyPage::LoadPage(int t) {
    if (t < 0 || t >= kPropertyTabCount)
        return;
    const TLevel* level = levels_.CurrentLevel();
    if (level == nullptr)
        return;
    const PropertyTab& tab = propertyTabs()[static_cast<std::size_t>(t)];
    TabValues values;
    loadTab(tab, *level, values);
    for (std::size_t r = 0; r < tab.rows.size(); ++r) {
        if (tab.rows[r].edit)
            rowEdits[r]->setText(QString::fromStdString(values.edits[r]));
        if (tab.rows[r].thumbnail) {
            rowThumbnails[r]->values = values.thumbnails[r];
            DrawThumbnail(*rowThumbnails[r]);
        }
    }
    if (tab.check_box != nullptr)
        absoluteAngleBox->setChecked(values.checked);
    if (tab.leaf_type) {
        const QSignalBlocker quiet(leafTypeBox);
        leafTypeBox->setCurrentIndex(values.leaf_type);
    }
    failed_exit_to_ = nullptr;
}

TabValues PropertyPage::controlValues() const {
    TabValues values;
    for (std::size_t r = 0; r < values.edits.size(); ++r) {
        values.edits[r] = rowEdits[r]->text().toStdString();
        values.thumbnails[r] = rowThumbnails[r]->values;
    }
    values.checked = absoluteAngleBox->isChecked();
    values.leaf_type = leafTypeBox->currentIndex();
    return values;
}

void PropertyPage::StorePage(int t) {
    if (t < 0 || t >= kPropertyTabCount)
        return;
    TLevel* level = levels_.CurrentLevel();
    if (level == nullptr)
        return;
    storeTab(propertyTabs()[static_cast<std::size_t>(t)], controlValues(), *level);
    // Everything typed is in the level now.
    for (QLineEdit* edit : rowEdits)
        edit->setModified(false);
}

void PropertyPage::reload() {
    const BusyScope busy(busy_);
    if (levels_.CurrentLevel() == nullptr) {
        // Tabs 1 and 2 between them list every row control.
        ShowPage(1, false);
        ShowPage(2, false);
        return;
    }
    ShowPage(current_tab_, true);
    LoadPage(current_tab_);
}

bool PropertyPage::storeReporting(int t) {
    const LevelEditScope record(history_);
    try {
        StorePage(t);
        return true;
    } catch (const Error& e) {
        dialogs_.error(QString::fromStdString(e.what()));
        return false;
    }
}

bool PropertyPage::storeAfterLeaving(const QWidget* control) {
    const LevelEditScope record(history_);
    const QPointer<QWidget> failed_to = std::exchange(failed_exit_to_, nullptr);
    try {
        StorePage(current_tab_);
        return true;
    } catch (const Error& e) {
        // Leaving the edit box for this very control has just said so.
        if (control == nullptr || failed_to != control)
            dialogs_.error(QString::fromStdString(e.what()));
        return false;
    }
}

bool PropertyPage::typedSinceStore() const {
    if (levels_.CurrentLevel() == nullptr)
        return false;
    const PropertyTab& tab = propertyTabs()[static_cast<std::size_t>(current_tab_)];
    for (std::size_t r = 0; r < tab.rows.size(); ++r) {
        if (tab.rows[r].edit && rowEdits[r]->isModified())
            return true;
    }
    return false;
}

bool PropertyPage::storeTyped(const QWidget* command) {
    if (!typedSinceStore()) {
        failed_exit_to_ = nullptr;
        return true;
    }
    const BusyScope busy(busy_);
    return storeAfterLeaving(command);
}

// ---------------------------------------------------------------- handlers

void PropertyPage::tabChosen(int new_tab) {
    if (new_tab < 0 || new_tab >= kPropertyTabCount || new_tab == current_tab_)
        return;
    {
        const QSignalBlocker quiet(tabSet);
        tabSet->setCurrentIndex(new_tab);
    }
    // A switch from the keyboard leaves the focus in the edit box; what was
    // typed there goes into the level before the box is hidden and refilled.
    const QWidget* focused = QApplication::focusWidget();
    for (const QLineEdit* edit : rowEdits) {
        if (focused == edit) {
            storeTyped(nullptr);
            break;
        }
    }
    const BusyScope busy(busy_);
    ShowPage(current_tab_, false);
    current_tab_ = new_tab;
    ShowPage(new_tab, true);
    LoadPage(new_tab);
}

bool PropertyPage::editKeyPressed(int key) {
    if (key == kEnter) {
        const BusyScope busy(busy_);
        storeReporting(current_tab_);
        return true;
    }
    if (key == kEscape) {
        LoadPage(current_tab_);
        return true;
    }
    return false;
}

void PropertyPage::editLeft() {
    if (busy_)
        return;
    const BusyScope busy(busy_);
    failed_exit_to_ = nullptr;
    if (!storeReporting(current_tab_))
        failed_exit_to_ = QApplication::focusWidget();
}

bool PropertyPage::storeBeforeLeafType() {
    const BusyScope busy(busy_);
    return storeAfterLeaving(leafTypeBox);
}

void PropertyPage::leafTypePicked() {
    // The pick and what it opens are one step of the history.
    const LevelEditScope record(history_);
    // As with the platform's box, a click that fails ends the pick there.
    if (storeBeforeLeafType()) {
        leafTypeChanged();
        return;
    }
    // The picked leaf type waits in the box for the next store, as a typed
    // text does; the command item would never be stored, so it goes.
    if (leafTypeBox->currentIndex() == kEditUserLeafItem)
        showStoredLeafType();
}

void PropertyPage::showStoredLeafType() {
    const TLevel* level = levels_.CurrentLevel();
    const QSignalBlocker quiet(leafTypeBox);
    leafTypeBox->setCurrentIndex(level != nullptr ? leafTypeIndex(level->LeafType) : -1);
}

bool PropertyPage::keepUserLeaf(const TLeafShape& before) {
    TLevel* level1 = levels_.CurrentLevel();
    assert(level1 != nullptr && level1Selected());
    try {
        writeUserLeafBlock(*level1, shapes_[kUserLeaf]);
        return true;
    } catch (const Error& e) {
        // An outline the file cannot carry would be grown and planted but
        // lost on Save; the user leaf stays what the file has.
        shapes_[kUserLeaf] = before;
        dialogs_.error(QString::fromStdString(e.what()));
        return false;
    }
}

void PropertyPage::leafTypeChanged() {
    const LevelEditScope record(history_);
    const BusyScope busy(busy_);
    const int index = leafTypeBox->currentIndex();
    const TLeafShape before = shapes_[kUserLeaf];
    if (index == kUserLeaf && before.LastPoint == 0) {
        // The first pick of a user leaf that has no outline yet only opens
        // the editor. The outline goes into level 1's record, and so into
        // the file, through "Edit user leaf", the one command that says so.
        EditUserLeaf();
        return;
    }
    if (index != kEditUserLeafItem)
        return;
    // "Edit user leaf" is a command, not a leaf type. Whatever stops it
    // before the store below leaves the level's leaf type as it was, and
    // the box shows that again.
    if (!level1Selected() || !EditUserLeaf() || !keepUserLeaf(before)) {
        showStoredLeafType();
        return;
    }
    {
        const QSignalBlocker quiet(leafTypeBox);
        leafTypeBox->setCurrentIndex(kUserLeaf);
    }
    storeReporting(current_tab_);
}

bool PropertyPage::EditUserLeaf() {
    if (leaf_editor_ == nullptr)
        return false;
    const std::optional<TLeafShape> shape = leaf_editor_->editLeafShape(shapes_[kUserLeaf]);
    if (!shape)
        return false;
    assert(shape->LastPoint < kLeafSlots);
    shapes_[kUserLeaf] = *shape;
    return true;
}

void PropertyPage::EditThumbnail(TImageX* thumbnail, int group) {
    assert(thumbnail != nullptr);
    assert(group >= 0 && group < kPropertyRowCount);
    if (profile_editor_ == nullptr)
        return;
    const LevelEditScope record(history_);
    const BusyScope busy(busy_);
    thumbnail->values = profile_editor_->editProfile(ThumbCaptions[static_cast<std::size_t>(group)],
                                                     thumbnail->values);
    DrawThumbnail(*thumbnail);
    storeReporting(current_tab_);
}

void PropertyPage::thumbnailClicked(int row) {
    assert(row >= 0 && row < kPropertyRowCount);
    EditThumbnail(rowThumbnails[static_cast<std::size_t>(row)], row);
}

bool PropertyPage::eventFilter(QObject* watched, QEvent* event) {
    if (std::find(rowEdits.begin(), rowEdits.end(), watched) == rowEdits.end())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::ShortcutOverride: {
            // An edit box keeps Ctrl+Z for what was typed in it; once that is
            // stored, the keys go to the window and undo the levels.
            const auto* edit = static_cast<const QLineEdit*>(watched);
            if (!edit->isModified() && isUndoOrRedoKey(*static_cast<const QKeyEvent*>(event))) {
                event->ignore();
                return true;
            }
            break;
        }
        case QEvent::KeyPress: {
            const auto* key = static_cast<const QKeyEvent*>(event);
            if (key->modifiers() & ~Qt::KeypadModifier)
                break;
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                return editKeyPressed(kEnter);
            if (key->key() == Qt::Key_Escape)
                return editKeyPressed(kEscape);
            break;
        }
        case QEvent::FocusOut: {
            // Switching to another window or opening a context menu leaves
            // the focus where it was: that is no exit.
            const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                editLeft();
            break;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vimble::ui
