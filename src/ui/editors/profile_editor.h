#pragma once
// The profile editor Tslider: a modal window that shows one profile as 100
// bars, lets the user paint it with the mouse (cell by cell in "Point" mode,
// as a straight line from press to release in "Line" mode) and runs the
// generators and post-processors from its popup menu. The caption reads the
// cell and value under the mouse. Made once for the whole run; every edit
// copies 100 values in and takes them back out, however it was closed.
// Each opening comes at the size the captions call for, the smallest it can
// be; the user may make it larger, and the plot grows with it.

#include <QColor>
#include <QDialog>
#include <QPoint>
#include <QRect>
#include <array>
#include <cstdint>

#include "edit/profile_plot.h"
#include "edit/profile_setup.h"
#include "tree/profile.h"
#include "ui/editors/editors.h"
#include "ui/platform/dialogs.h"

class QAction;
class QLabel;
class QMenu;
class QPainter;
class QPushButton;

namespace vimble::ui {

class Tslider : public QDialog, public ProfileEditing {
    Q_OBJECT
  public:
    // The "set..." dialogs change `generators`; the mode items keep
    // `point_draw` up to date so the settings file gets the mode at exit.
    // All three must outlive the window.
    Tslider(GeneratorSettings& generators, bool& point_draw, Dialogs& dialogs,
            QWidget* parent = nullptr);

    ProfileValues editProfile(const ProfileCaptions& captions,
                              const ProfileValues& values) override;
    // The opening steps short of showing the window: the captions, the
    // layout they call for and the values into ProfileBuffer (its sum is
    // left alone). A drag of an earlier opening does not carry over.
    void prepareEdit(const ProfileCaptions& captions, const ProfileValues& values);

    int PlotLeft() const { return currentLayout().PlotLeft; }
    // The white area of the plot at the window's present size.
    QRect plotArea() const;
    bool pointMode() const;

    // The mouse handlers, with a client-area point. Only the left button
    // paints; the right one opens the menu.
    void mouseButtonDown(Qt::MouseButton button, QPoint pos);
    void mouseMoved(Qt::MouseButtons buttons, QPoint pos);
    void mouseButtonUp(Qt::MouseButton button, QPoint pos);

    // The menu's commands, each named after its caption; a "set..." item
    // is named after the command whose parameter it sets.
    void gaussClicked();
    void gaussSetupClicked();
    void linPlusClicked();   // "Lin +"
    void linMinusClicked();  // "Lin -"
    void constClicked();
    void constSetupClicked();
    void quantizeClicked();  // "Quatize"
    void quantizeSetupClicked();
    void averageClicked();
    void averageSetupClicked();
    void pointModeClicked();
    void lineModeClicked();

    void closeClicked();
    // Runs whenever the window closes: the profile's sum is recomputed.
    void finishEdit();

    // Painting on the client area.
    void DrawPlot(QPainter& painter) const;
    void DrawCell(QPainter& painter, int cell, const QColor& colour) const;
    // Holds a mouse position to the plot and shows it in the caption; the
    // point comes back in the designed plot's pixels, however large the
    // window is.
    QPoint TrackMouse(QPoint pos);

    // Closing by any way (the button, the close box, Escape) ends here.
    void done(int result) override;

    TProfile ProfileBuffer;

    // The captions of the value axis (top, middle, bottom) and of the
    // position axis.
    QLabel* topValueLabel = nullptr;
    QLabel* middleValueLabel = nullptr;
    QLabel* bottomValueLabel = nullptr;
    QLabel* positionLabel = nullptr;
    QPushButton* closeButton = nullptr;
    // The popup menu of the plot, and its items in the order shown.
    QMenu* plotMenu = nullptr;
    QAction* gaussAction = nullptr;
    QAction* gaussSetupAction = nullptr;
    QAction* linPlusAction = nullptr;
    QAction* linMinusAction = nullptr;
    QAction* constAction = nullptr;
    QAction* constSetupAction = nullptr;
    QAction* quantizeAction = nullptr;
    QAction* quantizeSetupAction = nullptr;
    QAction* averageAction = nullptr;
    QAction* averageSetupAction = nullptr;
    QAction* pointModeAction = nullptr;
    QAction* lineModeAction = nullptr;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void buildForm();
    void buildControls();
    void buildPopupMenu();
    // Checks the mode item the settings file asked for.
    void showDrawMode();
    // The captions, the button and the plot for the window's present size.
    ProfileEditorLayout currentLayout() const;
    StretchedProfilePlot plot() const;
    void placeControls();

    // Runs a generator or post-processor on ProfileBuffer and redraws.
    template <class Operation>
    void applyToProfile(Operation operation);
    // Asks for a new value of a setting. False when the answer was no
    // number: the error is shown and the command ends there.
    bool askSetup(ProfileSetup setup);

    GeneratorSettings& generators_;
    bool& point_draw_;
    Dialogs& dialogs_;
    // The sizes of the four captions with this opening's texts.
    std::array<ClientSize, 4> caption_sizes_{};
    bool Drawing = false;
    int16_t LineStartCell = -1;  // -1: no press of the current drag
    int16_t LineStartValue = 0;
};

}  // namespace vimble::ui
