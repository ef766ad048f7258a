#pragma once
// Planting on a thread of its own, so that the window can show how far a
// large model has got and the user can stop it. The job works on its own
// copies of the tree and writes into a fresh hidden folder beside the file
// asked for (beside the file a link stands for, so that an OBJ model's
// material file and pictures land with the model); only commit() moves the
// finished files into place, so a cancelled or failed plant leaves the
// folder as it was (the files of that name included). The hidden folder is
// locked while the job lives and listed for the signal handler, so that
// neither a stopped program nor a later plant leaves it behind
// (stale_temporaries.h, temporary_registry.h). Standard C++ only.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "export/export_model.h"
#include "export/plant_options.h"
#include "grow/segment.h"
#include "tree/leaf_shape.h"
#include "tree/level_list.h"
#include "tree/random.h"
#include "tree/temporary_registry.h"

namespace vimble::ui {

// What a planted model holds: the wood's corners and every leaf's points
// (four a leaf for cards), the wood's polygons and one polygon a leaf
// (before a format that wants triangles splits them).
struct PlantCounts {
    int64_t vertices = 0;
    int64_t faces = 0;
};

class PlantJob {
  public:
    // Starts at once. Throws Error("Cannot write '<file_name>': <reason>")
    // when the folder cannot take the model's files, or the name is one that
    // is never written (a block device, a folder). `options` go to the
    // export as they are (plant_options.h), but for the cancel flag, which
    // is the job's own.
    PlantJob(ModelFormat format, std::string file_name, SegmentList segments, LevelList levels,
             LeafShapes shapes, Random rnd, PlantOptions options = {});
    // A job that was not committed is cancelled; waits for its thread.
    ~PlantJob();
    PlantJob(const PlantJob&) = delete;
    PlantJob& operator=(const PlantJob&) = delete;

    bool finished() const { return finished_.load(); }
    // Returns when the job has finished or `timeout` has passed.
    void waitFor(std::chrono::milliseconds timeout);

    // How many bytes are written so far, and about how many the model will
    // take (0 when that is not known beforehand for the format).
    uint64_t bytesWritten() const;
    uint64_t bytesExpected() const { return bytes_expected_; }

    // Removes everything written so far at once and tells the writers to
    // stop; whatever the thread still does is thrown away when it ends. The
    // files asked for are untouched.
    void cancel();
    bool cancelled() const { return cancelled_.load(); }

    // Once finished: moves the model's files into place, replacing files of
    // those names (a named pipe or a device gets the bytes written into it
    // instead), and says what the model holds. Throws Error with the export's
    // message (naming the file asked for) when planting failed.
    PlantCounts commit();

  private:
    void run(ModelFormat format, SegmentList segments, LevelList levels, LeafShapes shapes,
             Random rnd, PlantOptions options);
    void removeStaging();
    std::string inTargetFolder(std::string text) const;

    std::string file_name_;          // as asked for
    std::filesystem::path folder_;   // the folder it goes into, links followed
    std::filesystem::path staging_;  // the hidden folder written into
    std::filesystem::path staged_;   // the model file inside it
    int staging_lock_ = -1;          // holds the hidden folder's lock
    uint64_t bytes_expected_ = 0;

    std::atomic<bool> finished_{false};
    std::atomic<bool> cancelled_{false};
    bool committed_ = false;
    // The hidden folder and the files it will hold, for the signal handler;
    // guarded by staging_mutex_, as is the folder's removal, which cancel()
    // and the thread's end may both do.
    std::vector<RegisteredTemporary> registered_;
    std::mutex staging_mutex_;
    mutable std::mutex mutex_;
    std::condition_variable done_;
    std::exception_ptr failure_;
    PlantCounts counts_;
    std::thread thread_;
};

}  // namespace vimble::ui
