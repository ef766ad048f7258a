#pragma once
// The File page of the main window: New, Get... (and the recent files
// beside it), Save as..., Save, Plant..., Samples..., Close and the picture
// that opens the help. It keeps the name of the file the levels belong to,
// and asks before a command throws away work that was not saved.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "export/plant_options.h"
#include "ui/platform/dialogs.h"
#include "ui/settings/program_settings.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace vimble::ui {

class DescriptionHistory;
class HelpSystem;
class LevelPage;
class PictureLabel;
class PlantRunner;
class SampleSource;
class StatusLine;
class ViewPane;
struct Model;

class FilePage : public QWidget {
    Q_OBJECT
  public:
    // Everything passed in must outlive the page.
    FilePage(Model& model, Dialogs& dialogs, HelpSystem& help, DescriptionHistory& history,
             LevelPage& level_page, ViewPane& view_pane, StatusLine& status_line,
             QWidget* parent = nullptr);
    ~FilePage() override;

    // The sample trees "Samples..." offers; they must outlive the page.
    void setSamples(const SampleSource* samples) { samples_ = samples; }
    // Plant asks before writing a model larger than this (bytes as COB).
    void setPlantSizeLimit(uint64_t bytes) { plant_size_limit_ = bytes; }

    // The commands, each handler named after its button's caption.
    void newClicked();
    void getClicked();
    void saveClicked();
    void saveAsClicked();
    void plantClicked();
    void samplesClicked();
    // Close closes the window, which asks about unsaved work first.
    void closeClicked();
    // The picture opens the help's contents.
    void pictureClicked();
    // Get of one of the recent files.
    void openRecentFile(const QString& file_name);

    // Asks for a name and saves the levels under it; true when they were
    // written.
    bool saveAs();

    // The file the levels belong to, or "(noname)".
    QString fileName() const;
    void setFileName(const QString& name);
    // The levels differ from the ones last saved or read.
    bool descriptionChanged() const;
    // Nothing loaded: no levels, and no file.
    bool nothingLoaded() const;
    // Before New, Get and closing: the question about unsaved changes. True
    // when the command that is `command` may go on.
    bool mayDropDescription(const QWidget* command);

    // The last files read or saved, newest first.
    QStringList recentFiles() const { return recent_files_; }
    void setRecentFiles(const QStringList& files);
    // What Plant makes, as last chosen in its dialog: the leaves, the levels
    // of detail, the impostor and compression; offered by the next dialog.
    const PlantSettings& plantSettings() const { return plant_settings_; }
    void setPlantSettings(const PlantSettings& settings);

    // Places the controls where the window's font needs more room than the
    // design gives, and returns the least size that shows the page whole.
    QSize fitToFont();
    // Close keeps to the lower right corner of the page of `size`.
    void placeCloseButton(QSize size);

    // The controls; at the right, the name each has in the window design.
    QPushButton* newButton = nullptr;      // BitBtn7
    QPushButton* getButton = nullptr;      // BitBtn1
    QPushButton* saveAsButton = nullptr;   // BitBtn9
    QPushButton* saveButton = nullptr;     // BitBtn2
    QPushButton* plantButton = nullptr;    // BitBtn3
    QPushButton* closeButton = nullptr;    // BitBtn4
    QLabel* fileNameCaption = nullptr;     // Label2, "File Name:"
    QLabel* fileNameLabel = nullptr;       // Label3
    PictureLabel* picture = nullptr;       // Image1
    QToolButton* recentButton = nullptr;   // (beyond the design) beside Get...
    QPushButton* samplesButton = nullptr;  // (beyond the design)

    // The dialogs' settings; each keeps the name last chosen in it.
    FileDialogSettings getFileDialog;    // fopen
    FileDialogSettings saveFileDialog;   // fsave
    FileDialogSettings plantFileDialog;  // saver1

  signals:
    // The file name or whether the levels are saved changed: the window's
    // title follows.
    void titleChanged();
    // New levels came in: the window shows the Properties page.
    void propertiesPageWanted();

  private:
    void buildButtons();
    void buildFileName();
    void buildFileDialogs();
    bool saveDescription();
    // Writes the levels to `file_name`, which they then belong to; false
    // when the user kept a write-protected file or the write failed.
    bool writeDescription(const QString& file_name);
    bool getFile(const QString& file_name);
    void rememberFile(const QString& file_name);
    void fillRecentMenu();

    Model& model_;
    Dialogs& dialogs_;
    HelpSystem& help_;
    DescriptionHistory& history_;
    LevelPage& level_page_;
    ViewPane& view_pane_;
    StatusLine& status_line_;
    std::unique_ptr<PlantRunner> plant_runner_;
    QStringList recent_files_;
    const SampleSource* samples_ = nullptr;
    uint64_t plant_size_limit_ = uint64_t{2} << 30;  // as the command line's default
    PlantSettings plant_settings_;
};

}  // namespace vimble::ui
