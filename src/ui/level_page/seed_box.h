#pragma once
// The seed on the status line: the seed the tree on screen was grown from,
// to read, copy or type, and whether the next Grow keeps it. Typing a seed
// keeps it; otherwise every Grow draws a fresh one and shows it here.

#include <QWidget>
#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace vimble::ui {

class SeedBox : public QWidget {
    Q_OBJECT
  public:
    explicit SeedBox(QWidget* parent = nullptr);

    // Whether Grow uses the seed in the box rather than a fresh one.
    bool kept() const;
    void setKept(bool keep);
    // The text of the box, as typed or as the last Grow left it.
    QString seedText() const;
    // Shows the seed a tree was grown from.
    void showSeed(uint64_t seed);

    QLabel* SeedLabel = nullptr;
    QLineEdit* SeedEdit = nullptr;
    QCheckBox* KeepBox = nullptr;

  protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void fitToFont();
};

}  // namespace vimble::ui
