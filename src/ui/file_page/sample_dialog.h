#pragma once
// The Samples dialog: the sample trees in a list, and beside it a small
// picture and the line of description of the one selected, so a designer
// sees what a sample grows before starting from it.

#include <QDialog>
#include <QStringList>
#include <vector>

#include "ui/platform/dialogs.h"

class QLabel;
class QListWidget;

namespace vimble::ui {

class SampleDialog : public QDialog {
    Q_OBJECT

  public:
    // The pictures' size: large enough to tell the samples' shapes apart,
    // small enough for a sample to grow and draw at once.
    static constexpr QSize kPictureSize{200, 200};

    // `names` is not empty and as long as `descriptions`; the first sample
    // is selected.
    SampleDialog(QWidget* owner, const QString& caption, const QStringList& names,
                 const QStringList& descriptions, SamplePicture picture);

    // The row of the sample selected.
    int selected() const;

    QListWidget* sampleList() const { return list_; }
    QLabel* descriptionLabel() const { return description_; }
    QLabel* pictureLabel() const { return picture_label_; }

  private:
    void showSample(int row);

    QStringList descriptions_;
    SamplePicture picture_;
    // Each sample is drawn once, when it is first selected: going back and
    // forth in the list does not grow it again.
    std::vector<QImage> pictures_;
    std::vector<bool> drawn_;
    QListWidget* list_ = nullptr;
    QLabel* description_ = nullptr;
    QLabel* picture_label_ = nullptr;
};

}  // namespace vimble::ui
