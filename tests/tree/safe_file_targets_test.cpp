// What a safe write does with a target that is not a plain file: a named
// pipe or a character device gets the bytes as it is, a block device or a
// folder is refused at once, a hard link is broken; and files that go
// together are renamed only when every one of them is complete.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "tree/error.h"
#include "tree/pipe_reader.h"
#include "tree/safe_file.h"

namespace vimble {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class SafeFileTargets : public testing::ScratchFolder {
  protected:
    static void replace(const std::string& target, const std::string& bytes) {
        SafeFileWriter writer(target);
        writer.write(bytes);
        writer.commit();
    }
    static mode_t typeOf(const std::string& p) {
        struct stat st {};
        EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
        return st.st_mode & S_IFMT;
    }
    // A device node of the folder's own, as only the superuser may make one.
    bool makeDevice(const std::string& name, mode_t type, unsigned major, unsigned minor) {
        return ::mknod(path(name).c_str(), type | 0666, makedev(major, minor)) == 0;
    }
};

TEST_F(SafeFileTargets, ANamedPipeGetsTheBytesAndStaysAPipe) {
    ASSERT_EQ(::mkfifo(path("pipe.obj").c_str(), 0644), 0);
    fs::create_symlink("pipe.obj", dir_ / "link.obj");
    for (const char* name : {"pipe.obj", "link.obj"}) {
        SCOPED_TRACE(name);
        testing::PipeReader reader(path("pipe.obj"), dir_.string() + ".pipe");
        SafeFileWriter writer(path(name));
        EXPECT_TRUE(writer.inPlace());
        writer.write(std::string(200000, 'v'));  // more than the pipe holds at once
        writer.write("end");
        writer.commit();
        EXPECT_EQ(reader.bytes(), std::string(200000, 'v') + "end");
        EXPECT_EQ(typeOf(path("pipe.obj")), S_IFIFO);
        EXPECT_EQ(names(), (Names{"link.obj", "pipe.obj"}));
    }
}

TEST_F(SafeFileTargets, ACharacterDeviceIsWrittenIntoAlsoThroughALink) {
    // A device of its own (what /dev/null is), so that a fault replaces
    // nothing of the system's.
    if (!makeDevice("null", S_IFCHR, 1, 3))
        GTEST_SKIP() << "making a device node needs the superuser";
    fs::create_symlink("null", dir_ / "tree.dat");
    for (const char* name : {"null", "tree.dat"}) {
        SCOPED_TRACE(name);
        SafeFileWriter writer(path(name), FileSync::kToDisk);
        writer.write("bytes for nobody");
        writer.commit();
        EXPECT_EQ(typeOf(path("null")), S_IFCHR);
        EXPECT_TRUE(fs::is_symlink(dir_ / "tree.dat"));
        EXPECT_EQ(names(), (Names{"null", "tree.dat"}));
    }
}

// Refused before a byte is made, so nothing beside it is touched either.
TEST_F(SafeFileTargets, ABlockDeviceOrAFolderIsRefusedAtOnce) {
    fs::create_directory(dir_ / "folder.obj");
    fs::create_symlink("folder.obj", dir_ / "to-folder.obj");
    struct Case {
        const char* name;
        const char* reason;
    };
    std::vector<Case> cases{{"folder.obj", "Is a directory"}, {"to-folder.obj", "Is a directory"}};
    if (makeDevice("disk.obj", S_IFBLK, 7, 0)) {
        fs::create_symlink("disk.obj", dir_ / "to-disk.obj");
        cases.push_back({"disk.obj", "it is a block device, which is never replaced by a file"});
        cases.push_back({"to-disk.obj", "it is a block device, which is never replaced by a file"});
    }
    const Names before = names();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            SafeFileWriter writer(path(c.name));
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot write '" + path(c.name) + "': " + c.reason);
        }
        EXPECT_THROW(writesInPlace(path(c.name)), Error);
        EXPECT_EQ(names(), before);
    }
    EXPECT_TRUE(fs::is_directory(dir_ / "folder.obj"));
    if (cases.size() > 2) {
        EXPECT_EQ(typeOf(path("disk.obj")), S_IFBLK);
    }
}

// The name written to gets the new file; the file's other names keep the
// old one, as a careful editor's save by rename leaves them.
TEST_F(SafeFileTargets, AHardLinkIsBrokenTheOtherNameKeepsTheOldBytes) {
    writePlain("tree.dat", "old");
    fs::create_hard_link(dir_ / "tree.dat", dir_ / "other.dat");
    replace(path("tree.dat"), "new");
    EXPECT_EQ(readWholeFile(path("tree.dat")), "new");
    EXPECT_EQ(readWholeFile(path("other.dat")), "old");
    EXPECT_EQ(fs::hard_link_count(dir_ / "tree.dat"), 1u);
    EXPECT_EQ(names(), (Names{"other.dat", "tree.dat"}));
}

TEST_F(SafeFileTargets, FilesThatGoTogetherAreReplacedAllOrNone) {
    writePlain("tree_bark.png", "old picture");
    writePlain("tree.mtl", "old materials");
    ASSERT_EQ(::mkfifo(path("tree.obj").c_str(), 0644), 0);
    // The model goes into a pipe whose reader leaves at once: its last
    // bytes cannot be written when the group is finished.
    struct sigaction ignore {};
    struct sigaction old {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &old);
    {
        const int reader = ::open(path("tree.obj").c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        SafeFileWriter picture(path("tree_bark.png"));
        SafeFileWriter materials(path("tree.mtl"));
        SafeFileWriter model(path("tree.obj"));
        ::close(reader);
        picture.write("new picture");
        materials.write("new materials");
        model.write("v 0 0 0\n");
        SafeFileWriter* group[] = {&picture, &materials, &model};
        try {
            commitTogether(group);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot write '" + path("tree.obj") + "': Broken pipe");
        }
        EXPECT_EQ(readWholeFile(path("tree_bark.png")), "old picture");
        EXPECT_EQ(readWholeFile(path("tree.mtl")), "old materials");
    }
    ::sigaction(SIGPIPE, &old, nullptr);
    EXPECT_EQ(names(), (Names{"tree.mtl", "tree.obj", "tree_bark.png"}));

    // Complete, they are all replaced.
    fs::remove(dir_ / "tree.obj");
    SafeFileWriter picture(path("tree_bark.png"));
    SafeFileWriter model(path("tree.obj"));
    picture.write("new picture");
    model.write("model");
    SafeFileWriter* group[] = {&picture, &model};
    commitTogether(group);
    EXPECT_EQ(readWholeFile(path("tree_bark.png")), "new picture");
    EXPECT_EQ(readWholeFile(path("tree.obj")), "model");
    EXPECT_EQ(names(), (Names{"tree.mtl", "tree.obj", "tree_bark.png"}));
}

}  // namespace
}  // namespace vimble
