/*
 * Waits for a plant while the job writes on its own thread, and keeps the window responsive
 * meanwhile. run hands the job to waitFor, which polls it and feeds a progress box, then either
 * commits the job or parks it in cancelled_. Each later run first drops the parked jobs that have
 * ended.
 */
#include "ui/file_page/plant_runner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QWidget>
#include <algorithm>
#include <cassert>
#include <chrono>
#include <utility>

#include "ui/main_window/busy_cursor.h"

namespace vimble::ui {

PlantRunner::PlantRunner(QWidget& owner) : owner_(owner) {}

PlantRunner::~PlantRunner() = default;

std::optional<PlantCounts> PlantRunner::run(std::unique_ptr<PlantJob> job,
                                            const QString& file_name) {
    assert(job != nullptr);
    if (!waitFor(*job, file_name)) {
        // Destroying the job here would join its thread and freeze the window until the export
        // stops.
        cancelled_.push_back(std::move(job));
        return std::nullopt;
    }
    return job->commit();
}

bool PlantRunner::waitFor(PlantJob& job, const QString& file_name) {
    // Cancelled plants that have ended need no keeping.
    std::erase_if(cancelled_, [](const auto& old) { return old->finished(); });
    // A plant that ends within a second shows no progress box; until the box
    // is up, the hourglass shows and the window takes no input.
    std::optional<BusyCursor> busy(std::in_place);
    QProgressDialog progress(QStringLiteral("Planting %1...").arg(QFileInfo(file_name).fileName()),
                             QStringLiteral("Cancel"), 0, 0, &owner_);
    progress.setWindowTitle(QStringLiteral("Plant"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(1000);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    constexpr int kSteps = 1000;
    // finished() is asked first, so a Cancel clicked just as the job ends comes too late and the
    // plant is committed.
    while (!job.finished()) {
        if (progress.wasCanceled()) {
            job.cancel();
            return false;
        }
        if (const uint64_t expected = job.bytesExpected(); expected > 0) {
            progress.setMaximum(kSteps);
            const uint64_t written = std::min(job.bytesWritten(), expected);
            // Stays at 999 of 1000 at most, so the bar is not full while the job still runs: 50 of
            // 200 bytes give 50 * 999 / 200 = 249.
            progress.setValue(static_cast<int>(written * (kSteps - 1) / expected));
        } else {
            progress.setValue(0);
        }
        if (progress.isVisible())
            busy.reset();
        job.waitFor(std::chrono::milliseconds(40));
        // Clicks and keys are held back until the box is up, so none reaches the window; from then
        // on the box needs them for its Cancel button.
        QCoreApplication::processEvents(progress.isVisible() ? QEventLoop::AllEvents
                                                             : QEventLoop::ExcludeUserInputEvents);
    }
    return true;
}

}  // namespace vimble::ui
