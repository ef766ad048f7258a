#include "ui/level_page/seed_box.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "ui/level_page/description_history.h"

namespace vimble::ui {

SeedBox::SeedBox(QWidget* parent) : QWidget(parent) {
    SeedLabel = new QLabel(QStringLiteral("Seed:"), this);
    SeedEdit = new QLineEdit(this);
    SeedEdit->setToolTip(
        QStringLiteral("The seed of the tree on screen. The same levels and seed grow the same "
                       "tree here and with \"vimble plant --seed\"; type a seed to grow it"));
    // Digits and blanks only; whether the number fits 64 bits is checked when
    // it is used, with a message that says so.
    SeedEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), this));
    SeedEdit->setMaxLength(24);
    SeedLabel->setBuddy(SeedEdit);
    KeepBox = new QCheckBox(QStringLiteral("Keep"), this);
    KeepBox->setToolTip(
        QStringLiteral("Checked: Grow uses this seed again. Unchecked: every Grow takes a fresh "
                       "seed"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 4, 0);
    row->setSpacing(4);
    row->addWidget(SeedLabel);
    row->addWidget(SeedEdit);
    row->addWidget(KeepBox);
    connect(SeedEdit, &QLineEdit::textEdited, this, [this] { KeepBox->setChecked(true); });
    SeedEdit->installEventFilter(this);
    // As wide as its parts, whatever room the status line has.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    fitToFont();
}

bool SeedBox::eventFilter(QObject* watched, QEvent* event) {
    // The box keeps Ctrl+Z for what is typed in it; otherwise the keys undo
    // the levels, as they do everywhere in the window.
    if (watched == SeedEdit && event->type() == QEvent::ShortcutOverride &&
        !SeedEdit->isModified() && isUndoOrRedoKey(*static_cast<const QKeyEvent*>(event))) {
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SeedBox::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitToFont();
}

void SeedBox::fitToFont() {
    // Room for a fresh seed's ten digits; a longer typed one scrolls.
    const int digits = SeedEdit->fontMetrics().horizontalAdvance(QStringLiteral("0000000000"));
    SeedEdit->setFixedWidth(digits + 14);
}

bool SeedBox::kept() const {
    return KeepBox->isChecked();
}

void SeedBox::setKept(bool keep) {
    KeepBox->setChecked(keep);
}

QString SeedBox::seedText() const {
    return SeedEdit->text();
}

void SeedBox::showSeed(uint64_t seed) {
    SeedEdit->setText(QString::number(seed));
}

}  // namespace vimble::ui
