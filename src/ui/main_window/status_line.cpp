/*
 * Turns the facts of growing and planting into one line of text. The tree's text stays in a label,
 * while a Plant report is a status bar message shown over it. showGrown() and showNoTree() clear
 * that message before they set the label, so a report does not hide the news of a changed tree.
 */
#include "ui/main_window/status_line.h"

#include <QFileInfo>
#include <QLabel>
#include <array>
#include <cmath>
#include <utility>

#include "ui/level_page/seed_box.h"

namespace vimble::ui {

namespace {

// Up to 99999 as it is; beyond, three digits and k, M or G, so that the
// line keeps its length for the largest trees (the exact numbers are in
// its tip).
QString shortNumber(int64_t n) {
    if (n < 100000)
        return QString::number(n);
    const std::array<std::pair<double, const char*>, 3> units{{{1e9, "G"}, {1e6, "M"}, {1e3, "k"}}};
    for (const auto& [scale, unit] : units) {
        // Each unit starts a little early, where rounding in the next smaller one would give four
        // digits: 999600 becomes "1.00M", not "1000k".
        if (static_cast<double>(n) >= scale * 0.9995) {
            const double value = static_cast<double>(n) / scale;
            // The limits lie where rounding would add a digit: 9996000 gives "10.0M", not
            // "10.00M", and 123456 gives "123k".
            const int decimals = value < 9.995 ? 2 : value < 99.95 ? 1 : 0;
            return QString::number(value, 'f', decimals) + QString::fromUtf8(unit);
        }
    }
    return QString::number(n);
}

QString count(int64_t n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(shortNumber(n), QString::fromUtf8(n == 1 ? one : many));
}

QString exactCount(int64_t n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}

QString duration(double seconds) {
    // Whole milliseconds below one second, so 0.0124 reads "12 ms"; from one second on, two
    // decimals, as in "1.00 s".
    if (seconds < 1)
        return QStringLiteral("%1 ms").arg(std::lround(seconds * 1000));
    return QStringLiteral("%1 s").arg(seconds, 0, 'f', 2);
}

}  // namespace

QString grownTreeText(const GrownTreeFacts& tree) {
    const QString dot = QStringLiteral(" \u00b7 ");
    const QString text = count(tree.levels, "level", "levels") + dot +
                         count(tree.segments, "segment", "segments") + dot +
                         count(tree.leaves, "leaf", "leaves") + dot;
    if (!tree.complete)
        return text + QStringLiteral("stopped after ") + duration(tree.seconds);
    return text + duration(tree.seconds);
}

QString plantedText(const QString& file_name, int64_t vertices, int64_t faces) {
    // One arg() call fills the three places in a single pass, so a "%2" within a file name stays
    // as it is.
    return QStringLiteral("Planted %1: %2, %3")
        .arg(QFileInfo(file_name).fileName(), count(vertices, "vertex", "vertices"),
             count(faces, "face", "faces"));
}

StatusLine::StatusLine(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    TreeLabel = new QLabel(this);
    TreeLabel->setTextFormat(Qt::PlainText);
    // The stretch gives the label the width the seed box leaves. A message hides this label, but
    // not the seed box, which is added as permanent.
    addWidget(TreeLabel, 1);
    Seed = new SeedBox(this);
    addPermanentWidget(Seed);
    showNoTree();
}

void StatusLine::showGrown(const GrownTreeFacts& tree) {
    clearMessage();
    TreeLabel->setText(grownTreeText(tree));
    TreeLabel->setToolTip(exactCount(tree.segments, "segment", "segments") + QStringLiteral(", ") +
                          exactCount(tree.leaves, "leaf", "leaves"));
}

void StatusLine::showNoTree() {
    clearMessage();
    TreeLabel->setText(QStringLiteral("No tree grown"));
    TreeLabel->setToolTip(QString());
}

void StatusLine::showPlanted(const QString& file_name, int64_t vertices, int64_t faces) {
    showMessage(plantedText(file_name, vertices, faces));
}

QString StatusLine::shownText() const {
    return currentMessage().isEmpty() ? TreeLabel->text() : currentMessage();
}

}  // namespace vimble::ui
