// A file the user made write-protected is not replaced silently: each
// command that replaces files refuses, naming it and the option, before any
// work, and replaces it with --force, the protection kept.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/run_vimble.h"
#include "tree/level_list.h"
#include "tree/property_file.h"

namespace vimble {
namespace {

namespace fs = std::filesystem;
using testing::readFileText;
using testing::RunResult;
using testing::TempFolder;
using testing::writeFileText;
using Names = std::vector<std::string>;

// Gives each test a folder of its own that holds only tree.dat, a one-level tree, as the input for
// plant and convert.
class WriteProtected : public ::testing::Test {
  protected:
    void SetUp() override {
        LevelList levels;
        levels.AddLevel(0.3L);
        SaveProperties((folder_ / "tree.dat").string(), levels);
    }
    // The mask keeps the twelve permission bits and drops the file type: 0100444 for a regular
    // read-only file becomes 0444. If stat fails, the zeroed structure makes the result 0 and the
    // test goes on.
    unsigned modeOf(const std::string& name) const {
        struct stat st {};
        EXPECT_EQ(::stat((folder_ / name).c_str(), &st), 0) << name;
        return st.st_mode & 07777;
    }

    TempFolder folder_;
};

TEST_F(WriteProtected, EachCommandRefusesUnlessForced) {
    // An .obj model brings a .mtl file and pictures with it, and one protected file among them is
    // enough to refuse the whole run. For the symbolic link the protection sits on the target
    // a.cob, while the message gives the name the user typed.
    const struct {
        Names command;
        const char* protected_file;  // made read-only beforehand
        const char* named;           // the name the refusal gives
    } cases[] = {
        {{"plant", "tree.dat", "a.cob"}, "a.cob", "a.cob"},
        {{"plant", "tree.dat", "a.glb"}, "a.glb", "a.glb"},
        {{"plant", "tree.dat", "a.obj"}, "a.mtl", "a.mtl"},
        {{"plant", "tree.dat", "a.obj"}, "a_bark.png", "a_bark.png"},
        {{"plant", "tree.dat", "link.cob"}, "a.cob", "link.cob"},
        {{"convert", "tree.dat", "a.json"}, "a.json", "a.json"},
        {{"convert", "tree.dat", "a.dat"}, "a.dat", "a.dat"},
        {{"new", "a.json"}, "a.json", "a.json"},
        {{"new", "--sample", "oak", "a.json"}, "a.json", "a.json"},
    };
    // The target is relative to the link's own folder and does not exist yet; the case that uses
    // the link creates it. The cleanup at the end of the loop spares the link.
    fs::create_symlink("a.cob", folder_ / "link.cob");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.back() + " with " + c.protected_file + " protected");
        // Written before the permissions are taken away, because afterwards an ordinary user could
        // not open the file for writing.
        writeFileText(folder_ / c.protected_file, "the user's old file");
        fs::permissions(folder_ / c.protected_file, fs::perms(0444));
        // Taken with the protected file already in place, so the comparison after the refusal
        // shows both files added and files removed.
        const Names before = folder_.files();

        const RunResult refused = folder_.run(c.command);
        EXPECT_EQ(refused.status, 1);
        // Compared whole, so a second line on stderr would fail too. The command's own word is
        // part of the advice.
        EXPECT_EQ(refused.err, "vimble: '" + std::string(c.named) + "' is write-protected; " +
                                   c.command[0] + " with --force to replace it\n");
        EXPECT_EQ(folder_.files(), before);
        EXPECT_EQ(readFileText(folder_ / c.protected_file), "the user's old file");

        Names forced = c.command;
        forced.push_back("--force");
        const RunResult replaced = folder_.run(forced);
        // Stops here on failure, since the checks below only mean something once the file has been
        // replaced.
        ASSERT_EQ(replaced.status, 0) << replaced.err;
        EXPECT_NE(readFileText(folder_ / c.protected_file), "the user's old file");
        // Replacing the contents must not leave the file writable: the mode set before the run is
        // expected again.
        EXPECT_EQ(modeOf(c.protected_file), 0444u);
        // The next case starts from a folder of plain files.
        for (const auto& entry : fs::directory_iterator(folder_.work()))
            if (entry.path().filename() != "tree.dat" && entry.path().filename() != "link.cob")
                fs::remove(entry.path());
    }
}

// These are command-line mistakes, so they end with status 2, unlike the refusal above with status
// 1. The show command does not know the option at all.
TEST_F(WriteProtected, ForceTakesNoValueAndIsGivenOnce) {
    const struct {
        Names command;
        std::string err;
    } cases[] = {
        {{"plant", "tree.dat", "a.cob", "--force=yes"},
         "vimble: --force takes no value (see vimble plant --help)\n"},
        {{"convert", "tree.dat", "a.json", "--force", "--force"},
         "vimble: --force is given twice (see vimble convert --help)\n"},
        {{"show", "tree.dat", "--force"},
         "vimble: unknown option \"--force\" for show (see vimble show --help)\n"},
    };
    for (const auto& c : cases) {
        const RunResult r = folder_.run(c.command);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
        // The commands are otherwise valid, so a.cob or a.json would turn up here if the mistake
        // were noticed only after writing.
        EXPECT_EQ(folder_.files(), Names{"tree.dat"});
    }
    // The help goes to stdout and has to mention the option for the three commands that accept it.
    for (const char* command : {"plant", "convert", "new"})
        EXPECT_NE(folder_.run({command, "--help"}).out.find("--force"), std::string::npos)
            << command;
}

}  // namespace
}  // namespace vimble
