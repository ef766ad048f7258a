// The temporaries a killed program left beside a file are swept by the next
// write of that file, but only those provably a dead writer's: the exact
// name for that file, the right kind, the user's own, and unlocked.

#include "tree/stale_temporaries.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "tree/safe_file.h"

namespace vimble {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class StaleTemporaries : public testing::ScratchFolder {
  protected:
    void TearDown() override {
        for (const int fd : held_)
            ::close(fd);
        ScratchFolder::TearDown();
    }
    // Holds a writer's lock on `name` until the test ends, as a live
    // writer does.
    void lockAsLiveWriter(const std::string& name) {
        const int fd = ::open(path(name).c_str(), O_RDONLY);
        ASSERT_GE(fd, 0) << name;
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << name;
        held_.push_back(fd);
    }
    static void replace(const std::string& target, const std::string& bytes) {
        SafeFileWriter writer(target);
        writer.write(bytes);
        writer.commit();
    }

  private:
    std::vector<int> held_;
};

TEST_F(StaleTemporaries, TheNextWriteTakesOnlyWhatItCanProveIsLeftOver) {
    enum Kind { kFile, kFolder, kLink, kPipe };
    struct Leftover {
        const char* name;
        Kind kind;
        bool removed;
        bool locked = false;   // a live writer holds it
        bool foreign = false;  // another user's
    };
    std::vector<Leftover> cases{
        {".tree.dat.writing-Ab12Cd", kFile, true},
        {".tree.dat.planting-Ab12Cd", kFolder, true},
        {".tree.dat.writing-Zz9900", kFile, false, true},
        {".tree.dat.planting-Xy7788", kFolder, false, true},
        {".tree.dat.writing-Lk0001", kLink, false},    // a link of that name
        {".tree.dat.writing-Pipe01", kPipe, false},    // a named pipe of that name
        {".tree.dat.writing-Dir001", kFolder, false},  // a folder by a file's name
        {".tree.dat.planting-File01", kFile, false},   // a file by a folder's name
        {".tree.dat.writing-Ab12C", kFile, false},     // five letters
        {".tree.dat.writing-Ab12C_", kFile, false},    // not a letter
        {".tree.dat.writing-Ab12Cde", kFile, false},   // seven
        {".tree.dat.backup", kFile, false},            // the user's own
        {".tree.dat.XyZ123", kFile, false},            // not the writer's name
        {".other.dat.writing-Ab12Cd", kFile, false},   // another file's
        {"tree.dat.writing-Ab12Cd", kFile, false},     // not hidden
        {".tree.dat.writing-Ab12Cd.x", kFile, false},  // more after it
        {".tree.dat.writing-Qq1234", kFile, false, false, true},
    };
    writePlain("link-target", "kept");
    for (const Leftover& c : cases) {
        if (c.kind == kFolder) {
            fs::create_directory(dir_ / c.name);
            writePlain(std::string(c.name) + "/tree.dat", "half a model");
        } else if (c.kind == kLink) {
            fs::create_symlink("link-target", dir_ / c.name);
        } else if (c.kind == kPipe) {
            ASSERT_EQ(::mkfifo(path(c.name).c_str(), 0644), 0);
        } else {
            writePlain(c.name, "half a model");
        }
        if (c.locked)
            lockAsLiveWriter(c.name);
    }
    // Another user's: only the superuser can give a file away.
    const bool can_give_away = ::chown(path(cases.back().name).c_str(), 65534, 65534) == 0;
    if (!can_give_away)
        cases.pop_back();

    replace(path("tree.dat"), "new");
    for (const Leftover& c : cases)
        EXPECT_EQ(fs::exists(fs::symlink_status(dir_ / c.name)), !c.removed) << c.name;
    EXPECT_EQ(readWholeFile(path("tree.dat")), "new");
    EXPECT_EQ(readWholeFile(path("link-target")), "kept");
    EXPECT_EQ(readWholeFile(path(".tree.dat.planting-Xy7788/tree.dat")), "half a model");
}

// Two writers of one file at the same time: the second one's sweep spares
// the first one's temporary, and both complete.
TEST_F(StaleTemporaries, ALiveWritersTemporaryIsSpared) {
    SafeFileWriter first(path("tree.dat"));
    first.write("first");
    SafeFileWriter second(path("tree.dat"));
    second.write("second");
    EXPECT_EQ(names().size(), 2u);
    first.commit();
    EXPECT_EQ(readWholeFile(path("tree.dat")), "first");
    second.commit();
    EXPECT_EQ(readWholeFile(path("tree.dat")), "second");
    EXPECT_EQ(names(), Names{"tree.dat"});
}

// A name as long as a folder entry may be still gets a temporary (cut at a
// whole character), and its leftovers are still found.
TEST_F(StaleTemporaries, ALongNameGetsATemporaryThatFitsAndIsSwept) {
    const struct {
        const char* label;
        std::string base;
    } cases[] = {
        {"plain letters", std::string(NAME_MAX - 4, 'a') + ".dat"},
        {"two-byte letters", std::string("\xC3\xA9") + std::string(NAME_MAX - 6, 'b') + ".dat"},
        {"three-byte letters",
         [] {
             std::string s;
             while (s.size() + 3 <= NAME_MAX - 4)
                 s += "\xE6\xA8\xB9";  // a tree
             return s + ".dat";
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const std::string& pattern :
             {temporaryFilePattern(path(c.base)), stagingFolderPattern(path(c.base))}) {
            const std::string name = fs::path(pattern).filename().string();
            EXPECT_LE(name.size(), std::size_t{NAME_MAX});
            EXPECT_TRUE(name.ends_with("XXXXXX"));
            // Cut between characters: what is kept of the name is its start.
            const std::size_t kept = name.find(".writing-") != std::string::npos
                                         ? name.find(".writing-")
                                         : name.find(".planting-");
            EXPECT_EQ(c.base.rfind(name.substr(1, kept - 1), 0), 0u);
            EXPECT_NE(static_cast<unsigned char>(c.base[kept - 1]) & 0xC0, 0x80u);
        }
        std::string stale = temporaryFilePattern(path(c.base));
        stale.replace(stale.size() - 6, 6, "Ab12Cd");
        writePlain(fs::path(stale).filename().string(), "left over");
        replace(path(c.base), "new");
        EXPECT_EQ(names(), Names{c.base});
        fs::remove(dir_ / c.base);
    }
}

}  // namespace
}  // namespace vimble
