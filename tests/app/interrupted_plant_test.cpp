// A plant stopped part-way leaves nothing behind: Ctrl-C, a kill or a closed
// terminal remove what the program was writing, and what a kill -9 leaves,
// the next write of the same file sweeps away.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/run_vimble.h"
#include "app/started_vimble.h"
#include "tree/level_list.h"
#include "tree/property_file.h"

namespace vimble {
namespace {

namespace fs = std::filesystem;
using testing::RunResult;
using testing::StartedVimble;
using testing::TempFolder;
using testing::writeFileText;
using Names = std::vector<std::string>;

// 150 branches of 129 segments of 127 sides: a model of some 400 MB, which
// takes a while to write, grown in a moment.
LevelList largeTree() {
    LevelList levels;
    for (int i = 0; i < 2; ++i)
        levels.AddLevel(0.3L);
    for (int i = 0; i < 2; ++i) {
        levels[i].LengthCuts = 127;
        levels[i].DiameterCuts = 127;
        levels[i].LengthNoise = 0;
    }
    levels[0].ChildMin = levels[0].ChildMax = 150;
    return levels;
}

LevelList smallTree() {
    LevelList levels;
    levels.AddLevel(0.3L);
    return levels;
}

class InterruptedPlant : public ::testing::Test {
  protected:
    void SetUp() override {
        SaveProperties((folder_ / "large.dat").string(), largeTree());
        SaveProperties((folder_ / "small.dat").string(), smallTree());
    }
    // The hidden names in the folder: temporaries.
    Names hidden() const {
        Names names = folder_.files();
        std::erase_if(names, [](const std::string& name) { return name.front() != '.'; });
        return names;
    }
    // Starts planting the large tree into `model` and waits until its
    // temporary is being written.
    std::unique_ptr<StartedVimble> startLargePlant(const std::string& model) {
        auto plant = std::make_unique<StartedVimble>(
            folder_, Names{"plant", "large.dat", model, "--seed", "1", "--max-size", "4G"});
        const bool writing = plant->watchFor([this] { return !hidden().empty(); });
        EXPECT_TRUE(writing) << "the plant ended before it was seen writing";
        return plant;
    }

    TempFolder folder_;
};

TEST_F(InterruptedPlant, ASignalRemovesWhatIsBeingWrittenAndEndsTheProgram) {
    for (const char* model : {"large.obj", "large.cob", "large.glb"}) {
        for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(model) + " " + ::strsignal(signal_number));
            const auto plant = startLargePlant(model);
            plant->signal(signal_number);
            const int status = plant->wait();
            ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
            EXPECT_EQ(WTERMSIG(status), signal_number);
            EXPECT_EQ(folder_.files(), (Names{"large.dat", "small.dat"}));
        }
    }
}

// No handler runs for kill -9; the next plant of the same file finds the
// dead writer's temporary and removes it.
TEST_F(InterruptedPlant, AKilledPlantsLeftoversGoWithTheNextPlant) {
    for (const char* model : {"large.obj", "large.cob"}) {
        SCOPED_TRACE(model);
        {
            const auto plant = startLargePlant(model);
            plant->signal(SIGKILL);
            plant->wait();
        }
        ASSERT_FALSE(hidden().empty()) << "nothing was left to sweep";
        const RunResult again = folder_.run({"plant", "small.dat", model});
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(hidden(), Names{});
    }
}

// A write of a description or a model sweeps the leftovers of its own file:
// the command line's temporaries and the window's staging folders alike.
TEST_F(InterruptedPlant, EveryWriteSweepsItsFilesLeftovers) {
    const struct {
        Names command;
        std::string leftover;
    } cases[] = {
        {{"convert", "small.dat", "tree.json"}, ".tree.json.writing-Ab12Cd"},
        {{"convert", "small.dat", "tree.dat"}, ".tree.dat.writing-Ab12Cd"},
        {{"new", "tree.json"}, ".tree.json.writing-Zy98Xw"},
        {{"plant", "small.dat", "tree.cob"}, ".tree.cob.writing-Ab12Cd"},
        {{"plant", "small.dat", "tree.cob"}, ".tree.cob.planting-Ab12Cd"},
        {{"plant", "small.dat", "tree.obj"}, ".tree.mtl.writing-Ab12Cd"},
        {{"plant", "small.dat", "tree.obj"}, ".tree_bark.png.writing-Ab12Cd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leftover);
        if (c.leftover.find(".planting-") != std::string::npos) {
            fs::create_directory(folder_ / c.leftover);
            writeFileText(folder_ / c.leftover / "tree.cob", "half a model");
        } else {
            writeFileText(folder_ / c.leftover, "half a file");
        }
        // Another file's leftover stays.
        writeFileText(folder_ / ".other.cob.writing-Ab12Cd", "someone's");
        const RunResult r = folder_.run(c.command);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(hidden(), Names{".other.cob.writing-Ab12Cd"});
    }
}

}  // namespace
}  // namespace vimble
