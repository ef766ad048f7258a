// Cancelling a plant: every format stops within a block or two of the flag
// being set, from another thread as the window's Cancel sets it, throws
// PlantCancelled and leaves nothing behind, not even the temporaries.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "export/export_fixtures.h"
#include "export/export_model.h"
#include "export/model_size.h"
#include "export/plant_cancel.h"
#include "grow/growth.h"

namespace vimble {
namespace {

using test::ScratchFolder;
using test::TmpDirOverride;

namespace fs = std::filesystem;

std::string nameFor(ModelFormat format) {
    return std::string("tree.") + kModelFormats[static_cast<std::size_t>(format)].extension;
}

// Trunk, limbs, branches and twigs with leaves: a model of some hundred MB
// as COB text, which no format writes in a moment.
test::PlantableTree largeTree() {
    const GeneratorSettings settings;
    LevelList levels;
    for (int i = 0; i < 4; ++i)
        levels.AddLevel(settings.Deviation);
    const int16_t children[] = {30, 20, 16};
    for (int i = 0; i < 3; ++i)
        levels[i].ChildMin = levels[i].ChildMax = children[i];
    levels[3].LeafNumber = 12;
    return test::grownFrom(std::move(levels), 5);
}

class PlantCancelTest : public ::testing::Test {
  protected:
    PlantCancelTest() : tmp_override_(tmp_.path().string()) {}
    void TearDown() override {
        EXPECT_EQ(out_.files(), std::vector<std::string>{}) << "a file was left behind";
        EXPECT_TRUE(tmp_.files().empty()) << "a scratch file was left";
    }

    ScratchFolder out_;
    ScratchFolder tmp_;
    TmpDirOverride tmp_override_;
};

// A plant whose flag is set before it begins writes nothing at all and
// leaves the generator as it was.
TEST_F(PlantCancelTest, AFlagSetBeforeTheStartWritesNothing) {
    const test::PlantableTree t = largeTree();
    const std::atomic<bool> cancel{true};
    PlantOptions options;
    options.cancel = &cancel;
    for (const ModelFormatInfo& info : kModelFormats) {
        SCOPED_TRACE(info.extension);
        Random rnd(7);
        EXPECT_THROW(ExportModel(info.format, out_ / nameFor(info.format), t.segments, t.levels,
                                 t.shapes, rnd, options),
                     PlantCancelled);
        EXPECT_EQ(rnd.next(), Random(7).next());
        EXPECT_EQ(out_.files(), std::vector<std::string>{});
    }
}

// The largest size any file of `folder` has now; 0 for none.
// A file may go between the listing and the look at its size.
uintmax_t largestFile(const ScratchFolder& folder) {
    uintmax_t largest = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder.path(), error), end; !error && it != end;
         it.increment(error)) {
        std::error_code gone;
        const uintmax_t size = it->file_size(gone);
        if (!gone)
            largest = std::max(largest, size);
    }
    return largest;
}

// The flag is set from another thread once the model's temporary holds a
// megabyte. The plant throws PlantCancelled and its temporaries go, and
// after the flag no more than a block or two reached the file: what the
// watcher saw of it stays far below the whole model.
TEST_F(PlantCancelTest, AFlagSetPartWayStopsEveryFormatWithinABlockOrTwo) {
    const test::PlantableTree t = largeTree();
    constexpr uintmax_t kStartAt = uintmax_t{1} << 20;
    // Blocks of a quarter megabyte each, a run of long branches a few of
    // them, and the glb file's pictures, written before its data.
    constexpr uintmax_t kMostAfterTheFlag = uintmax_t{8} << 20;
    const uint64_t whole = estimateModelSize(t.segments, t.levels, t.shapes).cob_bytes;
    ASSERT_GT(whole, 10 * (kStartAt + kMostAfterTheFlag)) << "the tree is too small to tell";

    for (const ModelFormatInfo& info : kModelFormats) {
        SCOPED_TRACE(info.extension);
        std::atomic<bool> cancel{false};
        std::atomic<bool> done{false};
        uintmax_t at_flag = 0;
        uintmax_t largest_seen = 0;
        std::thread watcher([&] {
            while (!done) {
                const uintmax_t size = largestFile(out_);
                largest_seen = std::max(largest_seen, size);
                if (!cancel && size >= kStartAt) {
                    cancel = true;
                    at_flag = largestFile(out_);
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        PlantOptions options;
        options.cancel = &cancel;
        Random rnd(7);
        try {
            ExportModel(info.format, out_ / nameFor(info.format), t.segments, t.levels, t.shapes,
                        rnd, options);
            ADD_FAILURE() << "the plant ran to its end";
        } catch (const PlantCancelled& e) {
            EXPECT_STREQ(e.what(), kPlantCancelled);
        }
        done = true;
        watcher.join();
        EXPECT_TRUE(cancel);
        EXPECT_LE(largest_seen, at_flag + kMostAfterTheFlag);
        EXPECT_EQ(out_.files(), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace vimble
