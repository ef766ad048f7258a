#pragma once
// Runs a plant while the window stays alive: the job writes on its own
// thread; a plant that takes more than a second shows its progress with a
// Cancel button. Plants the user cancelled write nowhere anyone looks; their
// threads are waited for when the runner goes, at the end of the program.

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ui/file_page/plant_job.h"

class QWidget;

namespace vimble::ui {

class PlantRunner {
  public:
    // `owner` is the window the progress box stands over; it must outlive
    // the runner.
    explicit PlantRunner(QWidget& owner);
    ~PlantRunner();
    PlantRunner(const PlantRunner&) = delete;
    PlantRunner& operator=(const PlantRunner&) = delete;

    // Waits for `job`, planting `file_name`, and commits it. Nothing when
    // the user cancelled it; throws what PlantJob::commit throws.
    std::optional<PlantCounts> run(std::unique_ptr<PlantJob> job, const QString& file_name);

  private:
    // True when the job finished, false when the user cancelled it.
    bool waitFor(PlantJob& job, const QString& file_name);

    QWidget& owner_;
    std::vector<std::unique_ptr<PlantJob>> cancelled_;
};

}  // namespace vimble::ui
