#include "ui/file_page/file_page.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <cassert>
#include <cerrno>
#include <new>
#include <optional>
#include <utility>

#include "export/lod/lod_levels.h"
#include "export/model_size.h"
#include "tree/error.h"
#include "tree/property_file.h"
#include "tree/safe_file.h"
#include "tree/write_protection.h"
#include "ui/file_page/file_page_picture.h"
#include "ui/file_page/picture_label.h"
#include "ui/file_page/plant_dialog.h"
#include "ui/file_page/plant_job.h"
#include "ui/file_page/plant_runner.h"
#include "ui/file_page/sample_picture.h"
#include "ui/file_page/sample_source.h"
#include "ui/file_page/unsaved_changes.h"
#include "ui/help/help_context.h"
#include "ui/help/help_system.h"
#include "ui/level_page/description_history.h"
#include "ui/level_page/level_page.h"
#include "ui/level_page/property_page.h"
#include "ui/level_page/seed_box.h"
#include "ui/main_window/control_fit.h"
#include "ui/main_window/model.h"
#include "ui/main_window/status_line.h"
#include "ui/main_window/window_texts.h"
#include "ui/view_pane/view_pane.h"

namespace vimble::ui {

namespace {

// The File page of the window design: the command buttons stacked at the
// left, Plant... below a gap, the picture right of them, the file name
// below, Close in the lower right corner. In pixels.
constexpr int kFileLeft = 16;
constexpr int kFileButtonTop = 16;
constexpr int kFileButtonWidth = 105;
constexpr int kFileButtonHeight = 33;
constexpr int kFileButtonGap = 7;
constexpr int kPlantGap = 16;
constexpr int kPictureLeft = 144;
constexpr int kPictureSize = 210;
constexpr int kFileNameTop = 236;
constexpr int kFileNameWidth = 236;
constexpr int kCloseWidth = 89;
constexpr int kCloseMargin = 16;
// Close is placed as if the page reached down to the form's bottom edge,
// over the header's height.
constexpr int kHeaderHeight = 17;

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

QPushButton* makeButton(QWidget* parent, const char* caption) {
    return new QPushButton(text(caption), parent);
}

QPushButton* makeButton(QWidget* parent, const char* caption, QStyle::StandardPixmap glyph) {
    QPushButton* button = makeButton(parent, caption);
    button->setIcon(parent->style()->standardIcon(glyph));
    return button;
}

// Whether `files` may be replaced: one the user made write-protected only
// when the user says so.
bool mayReplace(Dialogs& dialogs, const char* caption, const std::vector<std::string>& files) {
    const std::optional<std::string> file = firstWriteProtected(files);
    return !file || dialogs.confirm(text(caption),
                                    QStringLiteral("'%1' is write-protected. Replace it?")
                                        .arg(QFile::decodeName(QByteArray::fromStdString(*file))));
}

}  // namespace

FilePage::FilePage(Model& model, Dialogs& dialogs, HelpSystem& help, DescriptionHistory& history,
                   LevelPage& level_page, ViewPane& view_pane, StatusLine& status_line,
                   QWidget* parent)
    : QWidget(parent),
      model_(model),
      dialogs_(dialogs),
      help_(help),
      history_(history),
      level_page_(level_page),
      view_pane_(view_pane),
      status_line_(status_line),
      plant_runner_(std::make_unique<PlantRunner>(*this)) {
    buildButtons();
    buildFileName();
    buildFileDialogs();
}

// Cancelled plants write only into folders that are gone; their threads are
// waited for here.
FilePage::~FilePage() = default;

// ---------------------------------------------------------------- set-up

void FilePage::buildButtons() {
    // The controls get their places from fitToFont().
    newButton = makeButton(this, "&New", QStyle::SP_FileIcon);
    getButton = makeButton(this, "&Get...", QStyle::SP_DialogOpenButton);
    saveAsButton = makeButton(this, "Save &as...", QStyle::SP_DriveHDIcon);
    saveButton = makeButton(this, "&Save", QStyle::SP_DialogSaveButton);
    // "&Plant..." would share Alt+P with the "&Properties" tab, which is
    // always on show; L is free on this page.
    plantButton = makeButton(this, "P&lant...", QStyle::SP_ArrowRight);
    newButton->setToolTip(text("Click to clear current properties"));
    getButton->setToolTip(text("Click to read properties from disk"));
    saveAsButton->setToolTip(
        text("Click to save properties to disk (with a difrent name as specified in file name)"));
    saveButton->setToolTip(text("Click to save properties to disk"));
    plantButton->setToolTip(text("Click to save current tree to disk"));
    // The files read and saved last, in the gap between Get... and the picture.
    recentButton = new QToolButton(this);
    recentButton->setArrowType(Qt::DownArrow);
    // Small enough for the gap the design leaves there.
    recentButton->setIconSize(QSize(10, 10));
    recentButton->setPopupMode(QToolButton::InstantPopup);
    recentButton->setMenu(new QMenu(recentButton));
    recentButton->setToolTip(text("Recent files"));
    setHelpContext(recentButton, kHelpFile);
    recentButton->setEnabled(false);
    for (QPushButton* b : {newButton, getButton, saveAsButton, saveButton, plantButton})
        setHelpContext(b, kHelpFile);
    connect(newButton, &QPushButton::clicked, this, &FilePage::newClicked);
    connect(getButton, &QPushButton::clicked, this, &FilePage::getClicked);
    connect(saveAsButton, &QPushButton::clicked, this, &FilePage::saveAsClicked);
    connect(saveButton, &QPushButton::clicked, this, &FilePage::saveClicked);
    connect(plantButton, &QPushButton::clicked, this, &FilePage::plantClicked);

    // Close: the glyph right of the text, small grey text. Placed by
    // placeCloseButton.
    closeButton = makeButton(this, "&Close", QStyle::SP_DialogCloseButton);
    closeButton->resize(kCloseWidth, kFileButtonHeight);
    closeButton->setLayoutDirection(Qt::RightToLeft);
    QFont close_font = closeButton->font();
    close_font.setPixelSize(11);
    closeButton->setFont(close_font);
    QPalette close_palette = closeButton->palette();
    close_palette.setColor(QPalette::ButtonText, Qt::darkGray);
    closeButton->setPalette(close_palette);
    setHelpContext(closeButton, kHelpClose);
    connect(closeButton, &QPushButton::clicked, this, &FilePage::closeClicked);
}

void FilePage::buildFileName() {
    fileNameCaption = new QLabel(text("File Name:"), this);
    // The label is the only record of the current file name (Save reads it
    // back), so it holds the whole name as plain text and wraps when long.
    fileNameLabel = new QLabel(text(kNoName), this);
    fileNameLabel->setTextFormat(Qt::PlainText);
    fileNameLabel->setWordWrap(true);
    fileNameLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    samplesButton = makeButton(this, "Sa&mples...");
    samplesButton->setToolTip(text("Click to start from one of the sample trees"));
    setHelpContext(samplesButton, kHelpFile);
    connect(samplesButton, &QPushButton::clicked, this, &FilePage::samplesClicked);

    picture = new PictureLabel(this);
    picture->setPixmap(filePagePicture(kPictureSize));
    picture->resize(kPictureSize, kPictureSize);
    picture->setCursor(Qt::BusyCursor);
    picture->setToolTip(text("Click to view HelpFile"));
    connect(picture, &PictureLabel::clicked, this, &FilePage::pictureClicked);
}

void FilePage::buildFileDialogs() {
    const FileFilter properties{text("Tree properties *.dat"), text("*.dat")};
    getFileDialog =
        FileDialogSettings{text("Tree properties"), {properties}, text("dat"), QString()};
    saveFileDialog =
        FileDialogSettings{text("Save properties"), {properties}, text("dat"), QString()};
    plantFileDialog =
        FileDialogSettings{text("Plant tree to disk"), plantFilters(), text("cob"), text("tree")};
    // The defaults until the settings say otherwise; then the last choices.
    plantFileDialog.choices = plantChoices(plant_settings_);
}

// ---------------------------------------------------------------- layout

QSize FilePage::fitToFont() {
    // The command buttons one under the other, the recent files beside
    // Get..., the picture right of them, the file name below.
    QSize button(kFileButtonWidth, kFileButtonHeight);
    for (const QPushButton* b : {newButton, getButton, saveAsButton, saveButton, plantButton})
        button = fittedSize(*b, button);
    int y = kFileButtonTop;
    for (QPushButton* b : {newButton, getButton, saveAsButton, saveButton}) {
        b->setGeometry(QRect(QPoint(kFileLeft, y), button));
        y += button.height() + kFileButtonGap;
    }
    plantButton->setGeometry(QRect(QPoint(kFileLeft, y + kPlantGap), button));
    recentButton->setGeometry(kFileLeft + button.width() + 2, getButton->y(),
                              std::max(20, recentButton->sizeHint().width()), button.height());
    picture->move(std::max(kPictureLeft, recentButton->geometry().right() + 2), kFileButtonTop);
    const QSize name_caption = fittedSize(*fileNameCaption, {120, 18});
    fileNameCaption->setGeometry(kFileLeft,
                                 std::max(kFileNameTop, plantButton->geometry().bottom() + 12),
                                 name_caption.width(), name_caption.height());
    fileNameLabel->setGeometry(kFileLeft, fileNameCaption->geometry().bottom() + 1, kFileNameWidth,
                               std::max(40, 2 * fileNameLabel->fontMetrics().lineSpacing() + 4));
    // The sample trees below the file name, out of the designed controls' way.
    samplesButton->setGeometry(QRect(QPoint(kFileLeft, fileNameLabel->geometry().bottom() + 6),
                                     fittedSize(*samplesButton, button)));
    closeButton->resize(fittedSize(*closeButton, {kCloseWidth, kFileButtonHeight}));
    // The design leaves 15 pixels right of the picture.
    const int width = std::max(picture->geometry().right(), fileNameLabel->geometry().right()) + 16;
    // Close sits in the lower right corner: above it must be nothing that
    // shares its columns.
    const int close_left = width - kCloseMargin - closeButton->width();
    int height = samplesButton->geometry().bottom() + 5;
    for (const QWidget* w :
         {static_cast<QWidget*>(picture), static_cast<QWidget*>(fileNameLabel),
          static_cast<QWidget*>(plantButton), static_cast<QWidget*>(samplesButton)}) {
        if (w->geometry().right() >= close_left - 4)
            height = std::max(height, w->geometry().bottom() + 5 + closeButton->height() +
                                          kCloseMargin + kHeaderHeight);
    }
    return QSize(width, height);
}

void FilePage::placeCloseButton(QSize size) {
    closeButton->move(size.width() - closeButton->width() - kCloseMargin,
                      size.height() - closeButton->height() - kCloseMargin - kHeaderHeight);
}

// ---------------------------------------------------------------- the file and unsaved work

QString FilePage::fileName() const {
    return fileNameLabel->text();
}

void FilePage::setFileName(const QString& name) {
    fileNameLabel->setText(name);
}

bool FilePage::nothingLoaded() const {
    return model_.levels.empty() && fileName() == text(kNoName);
}

bool FilePage::descriptionChanged() const {
    // An empty list that belongs to no file holds nothing to lose.
    if (nothingLoaded())
        return false;
    return history_.changed();
}

bool FilePage::mayDropDescription(const QWidget* command) {
    // A value typed and not stored yet is part of the work: it is asked
    // about, and saving stores it first (or stops at a value that does not
    // store, which the user is told).
    PropertyPage& rows = *level_page_.propertyPage;
    const bool typed = rows.typedSinceStore();
    return ui::mayDropDescription(
        dialogs_, fileName(), typed || descriptionChanged(),
        [this, &rows, command] { return rows.storeTyped(command) && saveDescription(); });
}

// ---------------------------------------------------------------- New, Get, Save

void FilePage::newClicked() {
    if (!mayDropDescription(newButton))
        return;
    DescriptionState before = history_.snapshot();
    level_page_.forgetGrownTree();
    level_page_.clearLevels();
    setFileName(text(kNoName));
    emit propertiesPageWanted();
    // The view shows what Plant would write: nothing.
    view_pane_.drawTree();
    if (!before.levels.empty() || before.file_name != fileName())
        history_.recordReplace(text("New"), std::move(before), history_.snapshot());
    emit titleChanged();
}

void FilePage::getClicked() {
    if (!mayDropDescription(getButton))
        return;
    const std::optional<FileAnswer> answer = dialogs_.openFile(getFileDialog);
    if (!answer)
        return;
    getFileDialog.file_name = answer->file_name;
    getFile(answer->file_name);
}

bool FilePage::getFile(const QString& file_name) {
    DescriptionState before = history_.snapshot();
    // The old levels go, and with them the rows that showed one of them and
    // the tree grown from them; the view shows that at once.
    level_page_.forgetGrownTree();
    level_page_.clearLevels();
    view_pane_.drawTree();
    std::optional<QString> failure;
    LoadReport report;
    try {
        report = LoadProperties(fileNameOf(file_name), model_.levels, model_.shapes);
    } catch (const Error& e) {
        failure = text(e.what());
    } catch (const std::bad_alloc&) {
        failure = text(kOutOfMemory);
    }
    level_page_.refillLevelList();
    if (failure) {
        // The levels read completely before the error stay; the list box
        // shows them and the page stays. They are not the file the label
        // names any more, nor all of the torn one, so Save asks for a name
        // instead of overwriting either.
        if (!model_.levels.empty())
            setFileName(text(kNoName));
        if (!before.levels.empty() || !model_.levels.empty())
            history_.recordReplace(text("Get"), std::move(before), history_.snapshot());
        emit titleChanged();
        dialogs_.error(*failure);
        return false;
    }
    setFileName(file_name);
    history_.recordReplace(QStringLiteral("Get %1").arg(shownFileName(file_name)),
                           std::move(before), history_.snapshot());
    history_.markSaved();
    rememberFile(file_name);
    emit titleChanged();
    emit propertiesPageWanted();
    if (report.warning)
        dialogs_.warning(text(*report.warning));
    return true;
}

void FilePage::saveClicked() {
    if (!level_page_.propertyPage->storeTyped(saveButton))
        return;
    saveDescription();
}

bool FilePage::saveDescription() {
    if (fileName() == text(kNoName))
        return saveAs();
    if (model_.levels.empty()) {
        dialogs_.warning(text(kNoPropertiesSet));
        return false;
    }
    return writeDescription(fileName());
}

bool FilePage::writeDescription(const QString& file_name) {
    if (!mayReplace(dialogs_, "Save properties", {fileNameOf(file_name)}))
        return false;
    try {
        SaveProperties(fileNameOf(file_name), model_.levels);
    } catch (const Error& e) {
        dialogs_.error(text(e.what()));
        return false;
    }
    setFileName(file_name);
    history_.markSaved();
    rememberFile(file_name);
    emit titleChanged();
    return true;
}

void FilePage::saveAsClicked() {
    if (!level_page_.propertyPage->storeTyped(saveAsButton))
        return;
    saveAs();
}

bool FilePage::saveAs() {
    if (model_.levels.empty()) {
        dialogs_.warning(text(kNoPropertiesSet));
        return false;
    }
    const std::optional<FileAnswer> answer = dialogs_.saveFile(saveFileDialog);
    if (!answer)
        return false;
    saveFileDialog.file_name = answer->file_name;
    return writeDescription(answer->file_name);
}

// ---------------------------------------------------------------- Plant

void FilePage::setPlantSettings(const PlantSettings& settings) {
    plant_settings_ = settings;
    plantFileDialog.choices = plantChoices(settings);
}

void FilePage::plantClicked() {
    // The model takes its leaves from the levels: a value still in an edit
    // box is stored first, and one that does not store stops the command.
    if (!level_page_.propertyPage->storeTyped(plantButton))
        return;
    level_page_.growNowIfPending();
    plantFileDialog.file_name = text("tree");
    // A growth that stopped with an error left a tree the description does
    // not make: planting it would write a model nobody asked for.
    if (model_.segments.size() <= 1 || !model_.segments.complete) {
        dialogs_.warning(text(kNoTreeGrown));
        return;
    }
    const std::optional<FileAnswer> answer = dialogs_.saveFile(plantFileDialog);
    if (!answer)
        return;
    const PlantTarget target = plantTarget(answer->file_name, answer->filter_index);
    plantFileDialog.file_name = target.file_name;
    // The choices are kept whatever is planted, and offered next time; a
    // model type that cannot hold some of them is planted without those.
    setPlantSettings(plantSettingsOf(*answer, plant_settings_));
    // The preview shows the leaves as the plants now make them.
    view_pane_.showLeafForm(plant_settings_.leaves);
    if (!target.format)
        return;
    PlantOptions options = plantOptionsFor(*target.format, plant_settings_);
    try {
        // An OBJ model's impostor brings pictures of its own beside it.
        if (!mayReplace(
                dialogs_, "Plant tree to disk",
                filesPlantedAs(*target.format, fileNameOf(target.file_name), options.impostor)))
            return;
    } catch (const Error& e) {
        dialogs_.error(text(e.what()));  // a loop of links
        return;
    }
    // A few kilobytes of description can make a model of many gigabytes:
    // beyond what tools open comfortably, the user says whether to go on.
    // Lighter levels of detail add at most their shares of the full model.
    try {
        const uint64_t bytes = static_cast<uint64_t>(
            static_cast<double>(
                estimateModelSize(model_.segments, model_.levels, model_.shapes).cob_bytes) *
            levelsSizeFactor(options.levels_of_detail));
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
                                              model_.plantingRandom(), std::move(options));
        const std::optional<PlantCounts> counts =
            plant_runner_->run(std::move(job), target.file_name);
        if (!counts) {
            status_line_.showMessage(QStringLiteral("Plant of %1 cancelled")
                                         .arg(QFileInfo(target.file_name).fileName()));
            return;
        }
        status_line_.showPlanted(target.file_name, counts->vertices, counts->faces);
    } catch (const Error& e) {
        failure = text(e.what());
    } catch (const std::bad_alloc&) {
        failure = text(kOutOfMemory);
    }
    if (failure)
        dialogs_.error(*failure);
}

// ---------------------------------------------------------------- Samples, Close, the picture

void FilePage::samplesClicked() {
    if (!mayDropDescription(samplesButton))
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
    const SamplePicture sample_picture = [samples = samples_, names](int index, QSize size) {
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
        dialogs_.chooseSample(text("Sample trees"), items, descriptions, sample_picture);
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
    DescriptionState before = history_.snapshot();
    level_page_.forgetGrownTree();
    level_page_.clearLevels();
    model_.levels = std::move(tree.levels);
    model_.shapes = tree.shapes;
    level_page_.refillLevelList();
    view_pane_.drawTree();
    setFileName(text(kNoName));
    history_.recordReplace(QStringLiteral("Sample %1").arg(items[*pick]), std::move(before),
                           history_.snapshot());
    history_.markSaved();
    emit titleChanged();
    // The seed the sample was judged with is kept, so Grow shows the tree
    // of the gallery.
    if (tree.seed) {
        status_line_.Seed->showSeed(*tree.seed);
        status_line_.Seed->setKept(true);
    }
    emit propertiesPageWanted();
    if (tree.warning)
        dialogs_.warning(text(*tree.warning));
}

void FilePage::closeClicked() {
    window()->close();
}

void FilePage::pictureClicked() {
    help_.showContext(kHelpContents);
}

// ---------------------------------------------------------------- recent files

void FilePage::setRecentFiles(const QStringList& files) {
    recent_files_ = files;
    fillRecentMenu();
}

void FilePage::rememberFile(const QString& file_name) {
    recent_files_.removeAll(file_name);
    recent_files_.prepend(file_name);
    while (recent_files_.size() > static_cast<qsizetype>(kRecentFileLimit))
        recent_files_.removeLast();
    fillRecentMenu();
}

void FilePage::fillRecentMenu() {
    QMenu* menu = recentButton->menu();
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
    recentButton->setEnabled(!recent_files_.isEmpty());
}

void FilePage::openRecentFile(const QString& file_name) {
    // A file that is gone leaves the list, and the levels stay as they are.
    if (!QFileInfo::exists(file_name)) {
        recent_files_.removeAll(file_name);
        fillRecentMenu();
        dialogs_.error(
            QStringLiteral("Cannot open '%1': %2").arg(file_name, text(systemErrorText(ENOENT))));
        return;
    }
    if (!mayDropDescription(recentButton))
        return;
    getFileDialog.file_name = file_name;
    getFile(file_name);
}

}  // namespace vimble::ui
