// The real Samples dialog, offscreen: what it shows of the selected sample
// and what it answers.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <functional>
#include <map>

#include "ui/file_page/sample_dialog.h"
#include "ui/platform/qt_dialogs.h"

namespace vimble::ui::testing {
namespace {

// Answers the next Samples dialog, once it runs modally, with `answer`.
class NextSampleDialog {
  public:
    // Must be constructed before the call that opens the dialog, and stay alive during it: that
    // call blocks in its own event loop, where the timer ticks. Each 10 ms tick looks at the
    // active modal widget, and while there is none, or it is of another type, the timer keeps
    // going.
    explicit NextSampleDialog(std::function<void(SampleDialog&)> answer)
        : answer_(std::move(answer)) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<SampleDialog*>(QApplication::activeModalWidget())) {
                // Stopped first, so that a tick handled while the answer runs cannot start it
                // again.
                timer_.stop();
                answer_(*box);
            }
        });
        timer_.start();
    }

  private:
    std::function<void(SampleDialog&)> answer_;
    // Declared last, so destroyed first: the connection, which captures `this`, ends while
    // `answer_` still exists.
    QTimer timer_;
};

const QStringList kNames{"oak", "palm", "winter"};
const QStringList kDescriptions{"broad tree", "tall bare trunk, fronds at the top", "no leaves"};

// A picture of one colour per sample, and how often each was asked for.
struct ColourPictures {
    std::map<int, int> asked;
    SamplePicture picture() {
        // The returned function holds `this`, so the ColourPictures must outlive the dialog that
        // calls it.
        return [this](int index, QSize size) {
            // Counted before the early return, so a request that yields no picture counts too.
            ++asked[index];
            if (index == 2)
                return QImage();  // "winter" cannot be drawn
            QImage image(size, QImage::Format_RGB32);
            image.fill(index == 0 ? Qt::darkGreen : Qt::darkYellow);
            return image;
        };
    }
};

// The label must have a pixmap: a null one has no pixel to read, which is why `look` tests
// isNull() first.
QRgb centre(const QLabel& label) {
    const QImage shown = label.pixmap().toImage();
    return shown.pixel(shown.width() / 2, shown.height() / 2);
}

TEST(SampleDialogTest, ShowsTheSelectedSamplesDescriptionAndPictureAndReturnsIt) {
    ColourPictures pictures;
    QtDialogs dialogs;
    struct Seen {
        QString description;
        QSize picture_size;
        QRgb colour = 0;
        QString picture_text;
    };
    // Filled by reference from inside the dialog's event loop, and read once the dialog has
    // closed.
    std::vector<Seen> seen;
    const NextSampleDialog pick([&](SampleDialog& box) {
        auto look = [&] {
            seen.push_back({box.descriptionLabel()->text(), box.pictureLabel()->pixmap().size(),
                            box.pictureLabel()->pixmap().isNull() ? 0 : centre(*box.pictureLabel()),
                            box.pictureLabel()->text()});
        };
        EXPECT_EQ(box.sampleList()->count(), 3);
        look();  // the first sample, selected as the dialog opens
        box.sampleList()->setCurrentRow(2);
        look();
        box.sampleList()->setCurrentRow(1);
        look();
        box.sampleList()->setCurrentRow(0);  // back: drawn before, not again
        box.sampleList()->setCurrentRow(1);
        box.accept();  // as OK does
    });
    const std::optional<int> got = dialogs.chooseSample(QStringLiteral("Sample trees"), kNames,
                                                        kDescriptions, pictures.picture());
    EXPECT_EQ(got, 1);
    // Stops the test here if a look is missing, since the lines below index `seen`. Its order is
    // that of the visits: rows 0, 2, 1.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].description, kDescriptions[0]);
    EXPECT_EQ(seen[0].picture_size, SampleDialog::kPictureSize);
    EXPECT_EQ(seen[0].colour, QColor(Qt::darkGreen).rgb());
    EXPECT_EQ(seen[1].description, kDescriptions[2]);
    EXPECT_TRUE(seen[1].picture_size.isEmpty());
    EXPECT_EQ(seen[1].picture_text.toStdString(), "No picture");
    EXPECT_EQ(seen[2].description, kDescriptions[1]);
    EXPECT_EQ(seen[2].colour, QColor(Qt::darkYellow).rgb());
    // The rows selected were 0, 2, 1, 0, 1: five selections, but one request per sample.
    EXPECT_EQ(pictures.asked, (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}}));
}

TEST(SampleDialogTest, CancelChoosesNothing) {
    ColourPictures pictures;
    QtDialogs dialogs;
    const NextSampleDialog cancel([](SampleDialog& box) {
        // Moves off the first row, so the empty result holds even after a selection was made.
        box.sampleList()->setCurrentRow(1);
        box.reject();  // as Cancel and Escape do
    });
    EXPECT_EQ(dialogs.chooseSample(QStringLiteral("Sample trees"), kNames, kDescriptions,
                                   pictures.picture()),
              std::nullopt);
}

}  // namespace
}  // namespace vimble::ui::testing
