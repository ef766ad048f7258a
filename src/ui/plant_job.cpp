#include "ui/plant_job.h"

#include <stdlib.h>

#include <cassert>
#include <cerrno>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "export/mesh_source.h"
#include "export/model_size.h"
#include "tree/error.h"
#include "tree/safe_file.h"

namespace vimble::ui {

namespace fs = std::filesystem;

namespace {

class CountingOnly : public MeshVisitor {
  public:
    void woodBranch(const WoodBranch&) override {}
    void leaf(std::span<const TPoint3D>) override {}
};

// The corners of a leaf card: its picture's box.
constexpr int kCardCorners = 4;

// Whether the model's leaves are cards: a COB file's format fixes its
// leaves as outlines, whatever the options say.
bool plantsCards(ModelFormat format, const PlantOptions& options) {
    return options.leaves == LeafForm::kCard && format != ModelFormat::Cob;
}

// The counts of the model the export writes from the same generator: the
// leaves are only known once they are placed, so they are placed again here
// (the wood is counted without meshing it).
PlantCounts countModel(const SegmentList& segments, const LevelList& levels,
                       const LeafShapes& shapes, const Random& rnd, bool cards) {
    MeshSource source(segments, levels, shapes, rnd);
    int64_t leaves = 0;
    if (source.hasLeaves()) {
        CountingOnly nothing;
        source.walk(kLeaves, nothing);
        leaves = source.leafTotal();
    }
    const int points = cards ? kCardCorners : source.leafPoints();
    return PlantCounts{source.woodVertexCount() + leaves * points, source.woodFaceCount() + leaves};
}

[[noreturn]] void cannotWrite(const fs::path& file, const std::string& reason) {
    throw Error("Cannot write '" + file.string() + "': " + reason);
}

// The file a name stands for: a symbolic link is written through, as the
// export writes through one, so the link stays and its target is replaced.
fs::path throughLink(const fs::path& file) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(file, error)))
        return file;
    const fs::path target = fs::read_symlink(file, error);
    if (error)
        return file;
    return target.is_absolute() ? target : file.parent_path() / target;
}

}  // namespace

PlantJob::PlantJob(ModelFormat format, std::string file_name, SegmentList segments,
                   LevelList levels, LeafShapes shapes, Random rnd, PlantOptions options)
    : file_name_(std::move(file_name)) {
    const fs::path target(file_name_);
    folder_ = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    // Beside the file asked for, so that moving the result into place is a
    // rename within one file system.
    std::string pattern =
        (folder_ / ("." + target.filename().string() + ".planting-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        cannotWrite(target, systemErrorText(errno));
    staging_ = pattern;
    staged_ = staging_ / target.filename();
    if (format == ModelFormat::Cob && !levels.empty())
        bytes_expected_ = estimateModelSize(segments, levels, shapes).cob_bytes;
    thread_ = std::thread([this, format, segments = std::move(segments), levels = std::move(levels),
                           shapes, rnd, options = std::move(options)]() mutable {
        run(format, std::move(segments), std::move(levels), shapes, rnd, std::move(options));
    });
}

PlantJob::~PlantJob() {
    if (!committed_)
        cancel();
    thread_.join();
}

void PlantJob::run(ModelFormat format, SegmentList segments, LevelList levels, LeafShapes shapes,
                   Random rnd, PlantOptions options) {
    // The counting walk takes its own copy of the generator before the
    // export starts drawing from `rnd`, and runs beside the export.
    PlantCounts counts;
    std::exception_ptr count_failure;
    std::thread counter([&, count_rnd = rnd] {
        try {
            counts = countModel(segments, levels, shapes, count_rnd, plantsCards(format, options));
        } catch (...) {
            count_failure = std::current_exception();  // handed on below
        }
    });
    std::exception_ptr failure;
    try {
        ExportModel(format, staged_.string(), segments, levels, shapes, rnd, options);
    } catch (...) {
        failure = std::current_exception();  // handed on to commit()
    }
    counter.join();
    // A count that failed where the export did not would be a wrong report.
    if (!failure)
        failure = count_failure;
    if (cancelled_)
        removeStaging();
    {
        const std::lock_guard lock(mutex_);
        failure_ = failure;
        counts_ = counts;
        finished_ = true;
    }
    done_.notify_all();
}

void PlantJob::waitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    done_.wait_for(lock, timeout, [this] { return finished_.load(); });
}

uint64_t PlantJob::bytesWritten() const {
    uint64_t bytes = 0;
    std::error_code error;
    for (fs::directory_iterator it(staging_, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code size_error;
        const uintmax_t size = it->file_size(size_error);
        if (!size_error)
            bytes += size;
    }
    return bytes;
}

void PlantJob::cancel() {
    cancelled_ = true;
    removeStaging();
}

void PlantJob::removeStaging() const {
    // Files still open in the thread go on being written where nobody can
    // see them, and vanish when it closes them.
    std::error_code ignored;  // what is left now, the thread removes when it ends
    fs::remove_all(staging_, ignored);
}

std::string PlantJob::inTargetFolder(std::string text) const {
    const std::string staged = staged_.string();
    const std::string asked = fs::path(file_name_).string();
    for (std::size_t at = text.find(staged); at != std::string::npos;
         at = text.find(staged, at + asked.size()))
        text.replace(at, staged.size(), asked);
    return text;
}

PlantCounts PlantJob::commit() {
    assert(finished() && !cancelled() && !committed_);
    committed_ = true;
    if (failure_) {
        removeStaging();
        try {
            std::rethrow_exception(failure_);
        } catch (const Error& e) {
            throw Error(inTargetFolder(e.what()));
        }
    }
    // The model file goes last: the material file and the pictures it names
    // are in place first, so a reader never finds the model without them.
    std::vector<fs::path> files;
    std::error_code listing;
    for (fs::directory_iterator it(staging_, listing), end; !listing && it != end;
         it.increment(listing))
        if (it->path() != staged_)
            files.push_back(it->path());
    files.push_back(staged_);
    for (const fs::path& file : files) {
        const fs::path asked = folder_ / file.filename();
        const fs::path destination = throughLink(asked);
        std::error_code error;
        // A file that is replaced keeps its permission bits.
        const fs::file_status old = fs::status(destination, error);
        if (!error && fs::exists(old))
            fs::permissions(file, old.permissions(), error);
        fs::rename(file, destination, error);
        if (error) {
            removeStaging();
            cannotWrite(asked, error.message());
        }
    }
    removeStaging();
    return counts_;
}

}  // namespace vimble::ui
