// Replacing files: through symbolic links, keeping permission bits, and
// reading files of any kind within a bound.

#include "tree/safe_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tree/bounded_read.h"
#include "tree/error.h"

namespace vimble {
namespace {

namespace fs = std::filesystem;

// Gives each test its own new folder and deletes it afterwards, so the tests share no files. Most
// of them set up a starting state with plain streams or links, run the writer under test from
// construction through write to commit, and then check bytes, folder entries, link targets and
// permission bits. The tests at the end turn to the bounded readers and check where the bound lies
// and how a file that goes past it is reported.
class SafeFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so the string must be writable and afterwards
        // holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "vimble-safe-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // Goes round the writer under test, so the starting state doesn't depend on it. An existing
    // file is truncated and keeps its mode.
    void writePlain(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    static void replace(const std::string& target, const std::string& bytes) {
        SafeFileWriter writer(target);
        writer.write(bytes);
        writer.commit();
    }
    // Directory order is unspecified, hence the sort. Hidden entries are listed too, so a
    // temporary left in this folder shows up; subfolders are not entered.
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& entry : fs::directory_iterator(dir_))
            result.push_back(entry.path().filename().string());
        std::sort(result.begin(), result.end());
        return result;
    }
    // stat follows links, so for a link this is the target's mode. The mask drops the file type
    // and keeps the permission, set-id and sticky bits.
    static unsigned modeOf(const std::string& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        return st.st_mode & 07777;
    }

    fs::path dir_;
};

TEST_F(SafeFile, ALinkIsWrittenThroughAndStaysALink) {
    fs::create_directory(dir_ / "real");
    const struct {
        const char* label;
        std::string link_to;  // what link.dat points at
        std::string target;   // the file that must get the bytes
    } cases[] = {
        {"relative link", "real/tree.dat", "real/tree.dat"},
        {"absolute link", path("real/tree.dat"), "real/tree.dat"},
        {"link to a link", "hop.dat", "real/tree.dat"},
        {"link to a file not made yet", "real/new.dat", "real/new.dat"},
    };
    fs::create_symlink("real/tree.dat", dir_ / "hop.dat");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Reset in each round, so that bytes from the round before can't satisfy the check.
        writePlain("real/tree.dat", "old");
        // Removes the link itself, not its target; in the first round there is none, which is no
        // error.
        fs::remove(dir_ / "link.dat");
        fs::create_symlink(c.link_to, dir_ / "link.dat");
        replace(path("link.dat"), "new bytes");
        EXPECT_TRUE(fs::is_symlink(dir_ / "link.dat"));
        EXPECT_EQ(fs::read_symlink(dir_ / "link.dat"), c.link_to);
        EXPECT_EQ(readWholeFile(path(c.target)), "new bytes");
        EXPECT_EQ(names(), (std::vector<std::string>{"hop.dat", "link.dat", "real"}));
    }
}

TEST_F(SafeFile, ALinkThatLoopsIsRefused) {
    fs::create_symlink("b.dat", dir_ / "a.dat");
    fs::create_symlink("a.dat", dir_ / "b.dat");
    // a.dat leads to b.dat and back, so no final target exists.
    EXPECT_THROW(replace(path("a.dat"), "x"), Error);
    EXPECT_TRUE(fs::is_symlink(dir_ / "a.dat"));
}

// A header written last goes back over bytes written before it: those in
// the file already and those still in the writer's buffer alike.
TEST_F(SafeFile, BytesWrittenAtAnEarlierPlaceReplaceThoseThere) {
    const std::string target = path("header.bin");
    std::string expected(300000, 'a');  // beyond the writer's buffer
    expected += "buffered";
    SafeFileWriter writer(target);
    writer.write(expected);
    writer.writeAt(0, "HEAD", 4);
    // Offset 300000 is the first byte after the a's, so "buffered" becomes "BUFFered".
    writer.writeAt(300000, "BUFF", 4);
    // Still lands at the end, at offset 300008: writing at an earlier place must not move the
    // point where the next write appends.
    writer.write("!");
    writer.commit();
    expected.replace(0, 4, "HEAD");
    expected.replace(300000, 4, "BUFF");
    EXPECT_EQ(readWholeFile(target), expected + "!");
}

TEST_F(SafeFile, AReplacedFileKeepsItsPermissionBits) {
    for (unsigned mode : {0600u, 0640u, 0755u, 0444u}) {
        SCOPED_TRACE(mode);
        writePlain("tree.dat", "old");
        ASSERT_EQ(::chmod(path("tree.dat").c_str(), mode), 0);
        replace(path("tree.dat"), "new");
        EXPECT_EQ(modeOf(path("tree.dat")), mode);

        // Through a link it is the target's mode that counts.
        fs::remove(dir_ / "link.dat");
        fs::create_symlink("tree.dat", dir_ / "link.dat");
        replace(path("link.dat"), "newer");
        EXPECT_EQ(modeOf(path("tree.dat")), mode);
        EXPECT_EQ(readWholeFile(path("tree.dat")), "newer");
        // Makes the file writable again for the next writePlain, so a read-only mode such as 0444
        // may stand anywhere in the list.
        ASSERT_EQ(::chmod(path("tree.dat").c_str(), 0644), 0);
    }
    // A new file gets what the umask leaves of 0666.
    const mode_t mask = ::umask(027);
    replace(path("fresh.dat"), "x");
    ::umask(mask);
    // 0666 without the bits of 027 is 0640: the group loses write, others lose everything.
    EXPECT_EQ(modeOf(path("fresh.dat")), 0640u);
}

// -------------------------------------------------------------- bounded reads

TEST_F(SafeFile, AFileBeyondTheBoundIsRefused) {
    writePlain("exact", std::string(100, 'x'));
    writePlain("over", std::string(101, 'x'));
    // The bound is inclusive: 100 bytes pass a bound of 100, while 101 bytes need a bound of 101.
    EXPECT_EQ(readFileAtMost(path("exact"), 100, "too large"), std::string(100, 'x'));
    EXPECT_EQ(readFileAtMost(path("over"), 101, "too large").size(), 101u);
    try {
        readFileAtMost(path("over"), 100, "too large");
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "too large");
    }
    EXPECT_THROW(readFileAtMost(path("missing"), 100, "too large"), Error);
}

TEST_F(SafeFile, ADeviceThatNeverEndsIsReadOnlyUpToTheBound) {
    // /dev/zero says it holds nothing and never ends.
    EXPECT_THROW(readFileAtMost("/dev/zero", 1 << 20, "too large"), Error);
    // Unlike readFileAtMost, this cuts at the bound instead of throwing, and complete tells
    // whether the whole content fitted.
    const FileHead head = readFileHead("/dev/zero", 1000);
    EXPECT_EQ(head.bytes, std::string(1000, '\0'));
    EXPECT_FALSE(head.complete);
    writePlain("short", "abc");
    const FileHead whole = readFileHead(path("short"), 1000);
    EXPECT_EQ(whole.bytes, "abc");
    EXPECT_TRUE(whole.complete);
}

TEST_F(SafeFile, AFolderCannotBeRead) {
    try {
        readFileAtMost(dir_.string(), 100, "too large");
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        // rfind from position 0 can match only at the start, so this tests the prefix and leaves
        // the system's reason open.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot read '" + dir_.string() + "': ", 0), 0u)
            << e.what();
    }
}

}  // namespace
}  // namespace vimble
