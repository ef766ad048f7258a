#include "ui/file_page/plant_job.h"

#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "export/mesh/mesh_source.h"
#include "export/model_size.h"
#include "tree/error.h"
#include "tree/safe_file.h"
#include "tree/stale_temporaries.h"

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

// Removing the hidden folder is tried again while the thread, not yet
// stopped, makes a file in it between the listing and the folder's removal:
// once the folder is gone, no file can be made in it.
constexpr int kRemovalTries = 1000;

[[noreturn]] void cannotWrite(const fs::path& file, const std::string& reason) {
    throw Error("Cannot write '" + file.string() + "': " + reason);
}

// Copies the finished `staged` file into the pipe or device `destination`,
// a block at a time: a model may be larger than the memory left.
void writeInto(const fs::path& staged, const std::string& destination) {
    std::FILE* in = std::fopen(staged.c_str(), "rb");
    if (!in)
        cannotWrite(destination, systemErrorText(errno));
    try {
        SafeFileWriter out(destination);
        std::vector<char> block(1 << 16);
        std::size_t n = 0;
        while ((n = std::fread(block.data(), 1, block.size(), in)) > 0)
            out.write(block.data(), n);
        if (std::ferror(in))
            cannotWrite(destination, systemErrorText(errno));
        out.commit();
    } catch (...) {
        std::fclose(in);
        throw;
    }
    std::fclose(in);
}

}  // namespace

PlantJob::PlantJob(ModelFormat format, std::string file_name, SegmentList segments,
                   LevelList levels, LeafShapes shapes, Random rnd, PlantOptions options)
    : file_name_(std::move(file_name)) {
    // What is never written is refused before any work.
    writesInPlace(file_name_);
    // A link is written through: the files go where it points, as the
    // export's own files would.
    const fs::path target(linkTargetOf(file_name_));
    folder_ = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    removeStaleTemporaries(target.string());
    // Beside the file asked for, so that moving the result into place is a
    // rename within one file system.
    std::string pattern = stagingFolderPattern(target.string());
    int error = 0;
    // The folder is removed after the files: the handler takes the table's
    // files first.
    registered_.emplace_back(TemporaryKind::kFolder, [&] {
        staging_lock_ = createLockedFolder(pattern);
        error = errno;
        return staging_lock_ >= 0 ? pattern : std::string();
    });
    if (staging_lock_ < 0)
        cannotWrite(file_name_, systemErrorText(error));
    staging_ = pattern;
    staged_ = staging_ / target.filename();
    try {
        for (const std::string& file : filesPlantedAs(format, staged_.string(), options.impostor))
            registered_.emplace_back(file, TemporaryKind::kFile);
        if (format == ModelFormat::Cob && !levels.empty())
            bytes_expected_ = estimateModelSize(segments, levels, shapes).cob_bytes;
        options.cancel = &cancelled_;
        thread_ = std::thread([this, format, segments = std::move(segments),
                               levels = std::move(levels), shapes, rnd,
                               options = std::move(options)]() mutable {
            run(format, std::move(segments), std::move(levels), shapes, rnd, std::move(options));
        });
    } catch (...) {
        // No destructor runs for a job that never started.
        removeStaging();
        ::close(staging_lock_);
        throw;
    }
}

PlantJob::~PlantJob() {
    if (!committed_)
        cancel();
    thread_.join();
    ::close(staging_lock_);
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
        failure = std::current_exception();  // handed on to commit(), or a cancel's stop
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

void PlantJob::removeStaging() {
    const std::lock_guard lock(staging_mutex_);
    // Files still open in the thread go on being written where nobody can
    // see them, and vanish when it closes them (or stops, told by cancel()).
    for (int tries = 0; tries < kRemovalTries; ++tries) {
        std::error_code ignored;
        fs::remove_all(staging_, ignored);
        std::error_code missing;
        if (!fs::exists(fs::symlink_status(staging_, missing)))
            break;
    }
    registered_.clear();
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
        // The model by the name the user gave, the files beside it by theirs.
        const fs::path asked = file == staged_ ? fs::path(file_name_) : folder_ / file.filename();
        try {
            const std::string destination = linkTargetOf((folder_ / file.filename()).string());
            if (writesInPlace(destination)) {
                writeInto(file, destination);
                continue;
            }
            std::error_code error;
            // A file that is replaced keeps its permission bits.
            const fs::file_status old = fs::status(destination, error);
            if (!error && fs::exists(old))
                fs::permissions(file, old.permissions(), error);
            fs::rename(file, destination, error);
            if (error)
                cannotWrite(asked, error.message());
        } catch (const Error&) {
            removeStaging();
            throw;
        }
    }
    removeStaging();
    return counts_;
}

}  // namespace vimble::ui
