// Planting on a thread of its own: what it writes is what the export writes,
// it says what the model holds, and a cancelled or failed plant leaves the
// folder as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "export/export_model.h"
#include "export/mesh/mesh_source.h"
#include "export/plant_options.h"
#include "grow/growth.h"
#include "tree/error.h"
#include "tree/pipe_reader.h"
#include "tree/safe_file.h"
#include "tree/temporary_registry.h"
#include "ui/file_page/plant_job.h"

namespace vimble::ui {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

struct Tree {
    LevelList levels;
    LeafShapes shapes{};
    SegmentList segments;
    Random after_growth{0};
};

// Three levels with leaves, grown from seed 5.
Tree grownTree() {
    Tree t;
    InitLeafShapes(t.shapes);
    for (int i = 0; i < 3; ++i)
        t.levels.AddLevel(0.3L);
    for (int i = 1; i < 3; ++i) {
        t.levels[i].StartAngleProfile.values.fill(140);
        t.levels[i].LeafNumber = 5;
    }
    t.after_growth = Random(5);
    GrowTree(t.levels, t.segments, t.after_growth);
    return t;
}

class PlantJobTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    std::string path(const std::string& name) const {
        return dir_.filePath(QString::fromStdString(name)).toStdString();
    }
    Names files() const {
        Names names;
        for (const auto& entry : fs::directory_iterator(dir_.path().toStdString()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static void finish(PlantJob& job) {
        while (!job.finished())
            job.waitFor(std::chrono::milliseconds(20));
    }
    // The names in one of the folder's folders, sorted.
    Names filesIn(const std::string& folder) const {
        Names names;
        std::error_code error;
        for (fs::directory_iterator it(path(folder), error), end; !error && it != end;
             it.increment(error))
            names.push_back(it->path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    QTemporaryDir dir_;
};

// The sum of the counts a COB file announces for its objects.
PlantCounts countsInCob(const std::string& text) {
    PlantCounts c;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("World Vertices ", 0) == 0)
            c.vertices += std::stoll(line.substr(15));
        else if (line.rfind("Faces ", 0) == 0)
            c.faces += std::stoll(line.substr(6));
    }
    return c;
}

TEST_F(PlantJobTest, WritesWhatTheExportWritesAndCountsIt) {
    const Tree t = grownTree();
    Random rnd = t.after_growth;
    ExportModel(ModelFormat::Cob, path("direct.cob"), t.segments, t.levels, t.shapes, rnd);
    PlantJob job(ModelFormat::Cob, path("job.cob"), t.segments, t.levels, t.shapes, t.after_growth);
    EXPECT_GT(job.bytesExpected(), 0u);
    finish(job);
    const PlantCounts counts = job.commit();
    const std::string written = readWholeFile(path("job.cob"));
    EXPECT_EQ(written, readWholeFile(path("direct.cob")));
    const PlantCounts announced = countsInCob(written);
    EXPECT_GT(announced.vertices, 0);
    EXPECT_EQ(counts.vertices, announced.vertices);
    EXPECT_EQ(counts.faces, announced.faces);
    EXPECT_EQ(files(), (Names{"direct.cob", "job.cob"}));
}

TEST_F(PlantJobTest, ObjComesWithItsMaterialFileAndPictures) {
    const Tree t = grownTree();
    PlantJob job(ModelFormat::Obj, path("tree.obj"), t.segments, t.levels, t.shapes,
                 t.after_growth);
    finish(job);
    job.commit();
    EXPECT_EQ(files(), (Names{"tree.mtl", "tree.obj", "tree_bark.png", "tree_bark_normal.png",
                              "tree_leaf.png", "tree_leaf_alpha.png"}));
    EXPECT_NE(readWholeFile(path("tree.obj")).find("mtllib tree.mtl\n"), std::string::npos);
}

// The files a model or material file names on lines that start with one
// of `keys` ("mtllib", "map_Kd"): the rest of the line.
Names namedFiles(const std::string& text, const Names& keys) {
    Names named;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        for (const std::string& key : keys)
            if (line.rfind(key + " ", 0) == 0)
                named.push_back(line.substr(key.size() + 1));
    return named;
}

// Everything the export writes beside the model comes along, and nothing of
// the staging folder is left.
TEST_F(PlantJobTest, ObjAndEveryFileItNamesAreMovedIntoPlace) {
    const Tree t = grownTree();
    PlantOptions cards;
    cards.leaves = LeafForm::kCard;
    PlantJob job(ModelFormat::Obj, path("tree.obj"), t.segments, t.levels, t.shapes, t.after_growth,
                 cards);
    finish(job);
    job.commit();
    const Names present = files();
    for (const std::string& name : present)
        EXPECT_EQ(name.find(".planting"), std::string::npos) << name;
    const Names libraries = namedFiles(readWholeFile(path("tree.obj")), {"mtllib"});
    ASSERT_EQ(libraries, Names{"tree.mtl"});
    Names named = libraries;
    for (const std::string& picture :
         namedFiles(readWholeFile(path("tree.mtl")),
                    {"map_Kd", "map_d", "map_Bump", "bump", "norm", "map_Ka", "map_Ks"}))
        named.push_back(fs::path(picture).filename().string());
    for (const std::string& name : named)
        EXPECT_NE(std::find(present.begin(), present.end(), name), present.end()) << name;
}

// The options reach the export as they are, and the counts follow the leaf
// form: a card has four corners whatever the outline; COB keeps outlines.
TEST_F(PlantJobTest, TheLeafFormReachesTheExportAndTheCounts) {
    const Tree t = grownTree();
    const int outline_points = t.shapes[0].LastPoint + 1;
    ASSERT_NE(outline_points, 4);
    PlantOptions cards;
    cards.leaves = LeafForm::kCard;
    const auto plant = [&](ModelFormat format, const std::string& name,
                           const PlantOptions& options) {
        PlantJob job(format, path(name), t.segments, t.levels, t.shapes, t.after_growth, options);
        finish(job);
        return job.commit();
    };
    const PlantCounts outlines = plant(ModelFormat::Glb, "outlines.glb", {});
    const PlantCounts quads = plant(ModelFormat::Glb, "cards.glb", cards);
    Random rnd = t.after_growth;
    ExportModel(ModelFormat::Glb, path("direct.glb"), t.segments, t.levels, t.shapes, rnd, cards);
    EXPECT_EQ(readWholeFile(path("cards.glb")), readWholeFile(path("direct.glb")));
    EXPECT_NE(readWholeFile(path("cards.glb")), readWholeFile(path("outlines.glb")));

    // One face a leaf either way; the leaves are what the wood leaves over.
    EXPECT_EQ(quads.faces, outlines.faces);
    const int64_t leaves =
        outlines.faces - MeshSource(t.segments, t.levels, t.shapes, t.after_growth).woodFaceCount();
    ASSERT_GT(leaves, 0);
    EXPECT_EQ(outlines.vertices - quads.vertices, leaves * (outline_points - 4));

    // COB writes and counts its outlines whatever is asked.
    const PlantCounts cob = plant(ModelFormat::Cob, "outlines.cob", {});
    EXPECT_EQ(plant(ModelFormat::Cob, "cards.cob", cards).vertices, cob.vertices);
    EXPECT_EQ(readWholeFile(path("cards.cob")), readWholeFile(path("outlines.cob")));
}

TEST_F(PlantJobTest, CancelLeavesTheFolderAsItWas) {
    const Tree t = grownTree();
    std::ofstream(path("tree.cob")) << "the old model";
    for (const ModelFormat format : {ModelFormat::Cob, ModelFormat::Obj, ModelFormat::Glb}) {
        {
            PlantJob job(format, path("tree.cob"), t.segments, t.levels, t.shapes, t.after_growth);
            job.cancel();
            EXPECT_TRUE(job.cancelled());
            EXPECT_EQ(files(), Names{"tree.cob"}) << "at once";
            finish(job);
        }
        EXPECT_EQ(files(), Names{"tree.cob"}) << "after the thread ended";
        EXPECT_EQ(readWholeFile(path("tree.cob")), "the old model");
    }
    {
        // A job let go without a commit is cancelled as well.
        PlantJob job(ModelFormat::Cob, path("other.cob"), t.segments, t.levels, t.shapes,
                     t.after_growth);
    }
    EXPECT_EQ(files(), Names{"tree.cob"});
}

// The job makes files in its hidden folder while cancel() removes it: an
// OBJ model's pictures and material file come one after another at its end.
// Cancelled in the middle of them, the folder is still gone when cancel()
// returns, and stays gone.
TEST_F(PlantJobTest, CancelWhileTheJobMakesItsFilesLeavesNothing) {
    const Tree t = grownTree();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        PlantJob job(ModelFormat::Obj, path("tree.obj"), t.segments, t.levels, t.shapes,
                     t.after_growth);
        const Names staging = files();
        ASSERT_EQ(staging.size(), 1u);
        // The model's temporary and the first picture's: the rest follow.
        while (filesIn(staging[0]).size() < 2 && !job.finished())
            std::this_thread::yield();
        job.cancel();
        ASSERT_EQ(files(), Names{}) << "at once";
        finish(job);
        ASSERT_EQ(files(), Names{}) << "after the thread ended";
    }
}

// Through a link the model lands where the link points, with the files it
// names beside it, as the command line plants it.
TEST_F(PlantJobTest, AnObjModelThroughALinkKeepsItsFilesBesideIt) {
    const Tree t = grownTree();
    fs::create_directory(path("real"));
    fs::create_symlink("real/tree.obj", path("link.obj"));
    PlantJob job(ModelFormat::Obj, path("link.obj"), t.segments, t.levels, t.shapes,
                 t.after_growth);
    finish(job);
    job.commit();
    EXPECT_EQ(files(), (Names{"link.obj", "real"}));
    EXPECT_EQ(filesIn("real"),
              (Names{"tree.mtl", "tree.obj", "tree_bark.png", "tree_bark_normal.png",
                     "tree_leaf.png", "tree_leaf_alpha.png"}));
    EXPECT_NE(readWholeFile(path("real/tree.obj")).find("\nmtllib tree.mtl\n"), std::string::npos);
}

TEST_F(PlantJobTest, ANamedPipeGetsTheModelAndStaysAPipe) {
    const Tree t = grownTree();
    ASSERT_EQ(::mkfifo(path("pipe.cob").c_str(), 0644), 0);
    PlantJob job(ModelFormat::Cob, path("pipe.cob"), t.segments, t.levels, t.shapes,
                 t.after_growth);
    finish(job);
    vimble::testing::PipeReader reader(path("pipe.cob"), path("pipe.cob") + ".spare");
    job.commit();
    EXPECT_EQ(reader.bytes().rfind("Caligari V00.01ALH", 0), 0u);
    struct stat st {};
    ASSERT_EQ(::lstat(path("pipe.cob").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(files(), Names{"pipe.cob"});
}

// A staging folder a killed window left is swept by the next plant of the
// same file; a live job's is not.
TEST_F(PlantJobTest, OnlyADeadPlantsStagingFolderIsSwept) {
    const Tree t = grownTree();
    fs::create_directory(path(".tree.cob.planting-Ab12Cd"));
    std::ofstream(path(".tree.cob.planting-Ab12Cd/tree.cob")) << "half a model";
    PlantJob first(ModelFormat::Cob, path("tree.cob"), t.segments, t.levels, t.shapes,
                   t.after_growth);
    const Names staged = files();
    ASSERT_EQ(staged.size(), 1u);
    EXPECT_NE(staged[0], ".tree.cob.planting-Ab12Cd");
    PlantJob second(ModelFormat::Cob, path("tree.cob"), t.segments, t.levels, t.shapes,
                    t.after_growth);
    EXPECT_EQ(files().size(), 2u);
    finish(first);
    finish(second);
    first.commit();
    second.commit();
    EXPECT_EQ(files(), Names{"tree.cob"});
}

// The hidden folder and every file it may hold are listed for the signal
// handler, which removes them all.
TEST_F(PlantJobTest, TheSignalHandlerFindsTheStagingFolder) {
    const Tree t = grownTree();
    PlantJob job(ModelFormat::Obj, path("tree.obj"), t.segments, t.levels, t.shapes,
                 t.after_growth);
    finish(job);
    ASSERT_EQ(files().size(), 1u);
    // What the handler runs, here in the test's own process.
    removeRegisteredTemporaries();
    EXPECT_EQ(files(), Names{});
}

TEST_F(PlantJobTest, AFailureNamesTheFileAskedForAndLeavesNothing) {
    Tree t = grownTree();
    t.levels[1].DiameterCuts = 0;  // tubes of no sides are refused
    PlantJob job(ModelFormat::Cob, path("tree.cob"), t.segments, t.levels, t.shapes,
                 t.after_growth);
    finish(job);
    try {
        job.commit();
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).find(".planting"), std::string::npos) << e.what();
    }
    EXPECT_EQ(files(), Names{});
}

TEST_F(PlantJobTest, AFolderThatIsNotThereIsRefusedAtOnce) {
    const Tree t = grownTree();
    const std::string target = path("no-such-folder/tree.cob");
    try {
        PlantJob job(ModelFormat::Cob, target, t.segments, t.levels, t.shapes, t.after_growth);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot write '" + target + "': No such file or directory");
    }
}

TEST_F(PlantJobTest, AReplacedFileKeepsItsLinkAndItsPermissions) {
    const Tree t = grownTree();
    std::ofstream(path("real.cob")) << "old";
    ::chmod(path("real.cob").c_str(), 0640);
    fs::create_symlink("real.cob", path("link.cob"));
    PlantJob job(ModelFormat::Cob, path("link.cob"), t.segments, t.levels, t.shapes,
                 t.after_growth);
    finish(job);
    job.commit();
    EXPECT_TRUE(fs::is_symlink(path("link.cob")));
    EXPECT_NE(readWholeFile(path("real.cob")), "old");
    struct stat st {};
    ASSERT_EQ(::stat(path("real.cob").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(files(), (Names{"link.cob", "real.cob"}));
}

}  // namespace
}  // namespace vimble::ui
