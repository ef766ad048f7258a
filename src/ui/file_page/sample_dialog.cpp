/*
 * Shows a list of samples beside the picture and description of the current one, and tells which
 * row was picked. The constructor builds the widgets and joins the list's row changes to
 * showSample, which gets a sample's picture from the caller's function on its first showing and
 * keeps it for later ones. A row number is the index into names, descriptions, pictures_ and
 * drawn_ alike.
 */
#include "ui/file_page/sample_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QVBoxLayout>
#include <cassert>
#include <utility>

namespace vimble::ui {

SampleDialog::SampleDialog(QWidget* owner, const QString& caption, const QStringList& names,
                           const QStringList& descriptions, SamplePicture picture)
    : QDialog(owner),
      descriptions_(descriptions),
      picture_(std::move(picture)),
      pictures_(static_cast<std::size_t>(names.size())),
      drawn_(static_cast<std::size_t>(names.size()), false) {
    assert(!names.isEmpty());
    assert(names.size() == descriptions.size());
    assert(picture_);
    setWindowTitle(caption);

    list_ = new QListWidget(this);
    list_->addItems(names);
    list_->setMinimumWidth(list_->sizeHintForColumn(0) + 2 * list_->frameWidth() + 24);

    picture_label_ = new QLabel(this);
    picture_label_->setFixedSize(kPictureSize);
    picture_label_->setAlignment(Qt::AlignCenter);
    picture_label_->setFrameShape(QFrame::StyledPanel);

    // Descriptions run to a hundred characters: they wrap under the
    // picture, as wide as it.
    description_ = new QLabel(this);
    description_->setWordWrap(true);
    description_->setFixedWidth(kPictureSize.width());
    description_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for four lines is kept from the start, so moving between texts of up to that length
    // does not shift the layout.
    description_->setMinimumHeight(4 * description_->fontMetrics().lineSpacing());

    auto* shown = new QVBoxLayout;
    shown->addWidget(picture_label_);
    shown->addWidget(description_);
    shown->addStretch();

    auto* row = new QHBoxLayout;
    row->addWidget(list_);
    row->addLayout(shown);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);

    // Joined before setCurrentRow(0), whose move from no row to row 0 calls showSample and fills
    // the empty labels; by now the widgets showSample touches exist.
    connect(list_, &QListWidget::currentRowChanged, this, &SampleDialog::showSample);
    connect(list_, &QListWidget::itemActivated, this, &QDialog::accept);
    list_->setCurrentRow(0);
    list_->setFocus();
}

int SampleDialog::selected() const {
    // Without a current row, which Qt reports as -1, the first sample counts as picked, so the
    // result can index the samples.
    return list_->currentRow() < 0 ? 0 : list_->currentRow();
}

void SampleDialog::showSample(int row) {
    if (row < 0)
        return;
    const auto index = static_cast<std::size_t>(row);
    assert(index < pictures_.size());
    description_->setText(descriptions_[row]);
    // picture_ may answer with a null image, so drawn_, not isNull(), tells whether a sample was
    // asked for; otherwise one without a picture would be tried again at each visit.
    if (!drawn_[index]) {
        pictures_[index] = picture_(row, kPictureSize);
        drawn_[index] = true;
    }
    if (pictures_[index].isNull()) {
        picture_label_->setPixmap(QPixmap());
        picture_label_->setText(tr("No picture"));
    } else {
        picture_label_->setPixmap(QPixmap::fromImage(pictures_[index]));
    }
}

}  // namespace vimble::ui
