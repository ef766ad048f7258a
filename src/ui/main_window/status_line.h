#pragma once
// The status line along the bottom of the main window: what the tree on
// screen is (levels, segments and leaves, how long Grow took) and its seed,
// and what the last Plant wrote.

#include <QStatusBar>
#include <QString>
#include <cstdint>

class QLabel;

namespace vimble::ui {

class SeedBox;

struct GrownTreeFacts {
    int levels = 0;
    int64_t segments = 0;  // without the root stub
    int64_t leaves = 0;    // the leaves Plant places on it
    double seconds = 0;    // how long Grow took
    bool complete = true;  // false when growth stopped with an error
};

// "3 levels · 14590 segments · 6641 leaves · 12 ms"; a growth that failed
// ends in "stopped after 12 ms". Counts beyond 99999 are shortened to three
// digits: "2.74M leaves".
QString grownTreeText(const GrownTreeFacts& tree);
// "Planted tree.cob: 54159 vertices, 50054 faces".
QString plantedText(const QString& file_name, int64_t vertices, int64_t faces);

class StatusLine : public QStatusBar {
    Q_OBJECT
  public:
    explicit StatusLine(QWidget* parent = nullptr);

    void showGrown(const GrownTreeFacts& tree);
    // No tree on screen (before the first Grow, after New, Get or deleting
    // every level).
    void showNoTree();
    // Until the tree changes.
    void showPlanted(const QString& file_name, int64_t vertices, int64_t faces);

    // The text on show now, the Plant report while there is one.
    QString shownText() const;

    QLabel* TreeLabel = nullptr;
    SeedBox* Seed = nullptr;
};

}  // namespace vimble::ui
