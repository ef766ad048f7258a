// Where the command line's files land when the name given is not a plain
// file: a named pipe or a device gets the bytes as it is and stays what it
// was, a block device or a folder is refused, and an OBJ model through a
// link keeps its material file and pictures beside it. A failed OBJ plant
// leaves its group of files as they were.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/run_vimble.h"
#include "tree/level_list.h"
#include "tree/pipe_reader.h"
#include "tree/property_file.h"

namespace vimble {
namespace {

namespace fs = std::filesystem;
using testing::readFileText;
using testing::RunResult;
using testing::TempFolder;
using testing::writeFileText;
using Names = std::vector<std::string>;

class PlantTargets : public ::testing::Test {
  protected:
    void SetUp() override {
        LevelList levels;
        levels.AddLevel(0.3L);
        levels.AddLevel(0.3L);
        SaveProperties((folder_ / "tree.dat").string(), levels);
    }
    mode_t typeOf(const std::string& name) const {
        struct stat st {};
        EXPECT_EQ(::lstat((folder_ / name).c_str(), &st), 0) << name;
        return st.st_mode & S_IFMT;
    }
    // A device node of the test's own, which only the superuser may make.
    bool makeDevice(const std::string& name, mode_t type, unsigned major, unsigned minor) const {
        return ::mknod((folder_ / name).c_str(), type | 0666, makedev(major, minor)) == 0;
    }

    TempFolder folder_;
};

// What a reader at the other end of a pipe gets while the program runs.
std::string readThroughPipe(const TempFolder& folder, const std::string& pipe, const Names& command,
                            RunResult& result) {
    testing::PipeReader reader((folder / pipe).string(),
                               (folder.work().parent_path() / "spare-pipe").string());
    result = folder.run(command);
    return reader.bytes();
}

TEST_F(PlantTargets, ANamedPipeGetsTheFileAndStaysAPipe) {
    const struct {
        Names command;
        const char* pipe;
        const char* starts;  // how what comes through begins
    } cases[] = {
        {{"plant", "tree.dat", "pipe.cob", "--seed", "1"}, "pipe.cob", "Caligari V00.01ALH"},
        {{"plant", "tree.dat", "link.cob", "--seed", "1"}, "pipe.cob", "Caligari V00.01ALH"},
        {{"plant", "tree.dat", "pipe.glb", "--seed", "1"}, "pipe.glb", "glTF"},
        {{"convert", "tree.dat", "pipe.json"}, "pipe.json", "{"},
    };
    for (const char* pipe : {"pipe.cob", "pipe.glb", "pipe.json"})
        ASSERT_EQ(::mkfifo((folder_ / pipe).c_str(), 0644), 0);
    fs::create_symlink("pipe.cob", folder_ / "link.cob");
    const Names before = folder_.files();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command[2]);
        RunResult r;
        const std::string bytes = readThroughPipe(folder_, c.pipe, c.command, r);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(bytes.rfind(c.starts, 0), 0u) << bytes.substr(0, 40);
        EXPECT_EQ(typeOf(c.pipe), S_IFIFO);
        EXPECT_EQ(folder_.files(), before);
    }
}

TEST_F(PlantTargets, ADeviceIsWrittenIntoOrRefusedNeverReplaced) {
    // Devices of the test's own (what /dev/null is, and a loop disk), so
    // that a fault replaces nothing of the system's.
    if (!makeDevice("null", S_IFCHR, 1, 3) || !makeDevice("disk", S_IFBLK, 7, 0))
        GTEST_SKIP() << "making device nodes needs the superuser";
    fs::create_symlink("null", folder_ / "null.cob");
    fs::create_symlink("null", folder_ / "null.json");
    fs::create_symlink("disk", folder_ / "disk.cob");
    fs::create_symlink("disk", folder_ / "disk.dat");
    const Names before = folder_.files();
    const struct {
        Names command;
        int status;
        std::string err;
    } cases[] = {
        {{"plant", "tree.dat", "null.cob"}, 0, ""},
        {{"convert", "tree.dat", "null.json"}, 0, ""},
        {{"plant", "tree.dat", "disk.cob"},
         1,
         "vimble: Cannot write 'disk.cob': it is a block device, which is never replaced by a "
         "file\n"},
        {{"convert", "tree.dat", "disk.dat"},
         1,
         "vimble: Cannot write 'disk.dat': it is a block device, which is never replaced by a "
         "file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command[2]);
        const RunResult r = folder_.run(c.command);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(typeOf("null"), S_IFCHR);
        EXPECT_EQ(typeOf("disk"), S_IFBLK);
        EXPECT_EQ(folder_.files(), before);
    }
}

// The model goes where the link points, and so do the files it names: a
// reader that opens the model by either name finds them.
TEST_F(PlantTargets, AnObjModelThroughALinkKeepsItsFilesBesideIt) {
    fs::create_directory(folder_ / "real");
    fs::create_symlink("real/tree.obj", folder_ / "link.obj");
    const RunResult r = folder_.run({"plant", "tree.dat", "link.obj", "--seed", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(folder_.files(), (Names{"link.obj", "real", "tree.dat"}));
    Names in_real;
    for (const auto& entry : fs::directory_iterator(folder_ / "real"))
        in_real.push_back(entry.path().filename().string());
    std::sort(in_real.begin(), in_real.end());
    EXPECT_EQ(in_real, (Names{"tree.mtl", "tree.obj", "tree_bark.png", "tree_bark_normal.png"}));
    const std::string model = readFileText(folder_ / "real/tree.obj");
    EXPECT_NE(model.find("\nmtllib tree.mtl\n"), std::string::npos);
    const std::string materials = readFileText(folder_ / "real/tree.mtl");
    EXPECT_NE(materials.find("map_Kd tree_bark.png\n"), std::string::npos);
}

// A model that cannot be written takes no file of its group with it: the
// material file and pictures beside it stay as they were.
TEST_F(PlantTargets, AFailedObjPlantLeavesItsMaterialsAndPictures) {
    fs::create_directory(folder_ / "tree.obj");
    writeFileText(folder_ / "tree.mtl", "the old materials");
    writeFileText(folder_ / "tree_bark.png", "the old picture");
    const Names before = folder_.files();
    const RunResult r = folder_.run({"plant", "tree.dat", "tree.obj"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vimble: Cannot write 'tree.obj': Is a directory\n");
    EXPECT_EQ(folder_.files(), before);
    EXPECT_EQ(readFileText(folder_ / "tree.mtl"), "the old materials");
    EXPECT_EQ(readFileText(folder_ / "tree_bark.png"), "the old picture");
}

}  // namespace
}  // namespace vimble
