// Which files count as write-protected: those whose permission bits keep
// this user from writing them, followed through links; for the superuser,
// whom the bits do not stop, those without any write bit.

#include "tree/write_protection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "scratch_folder.h"

namespace vimble {
namespace {

namespace fs = std::filesystem;

class WriteProtection : public testing::ScratchFolder {};

TEST_F(WriteProtection, AFileWithoutTheUsersWriteBitIsProtected) {
    const struct {
        mode_t mode;
        bool is_protected;
    } cases[] = {
        {0444, true},  {0400, true},  {0555, true},  {0000, true},
        {0644, false}, {0200, false}, {0600, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        writePlain("a.cob", "model");
        ASSERT_EQ(::chmod(path("a.cob").c_str(), c.mode), 0);
        EXPECT_EQ(isWriteProtected(path("a.cob")), c.is_protected);
        fs::remove(dir_ / "link.cob");
        fs::create_symlink("a.cob", dir_ / "link.cob");
        EXPECT_EQ(isWriteProtected(path("link.cob")), c.is_protected) << "through a link";
        ASSERT_EQ(::chmod(path("a.cob").c_str(), 0644), 0);
    }
    // What is no plain file is not protected by its bits: it is never
    // replaced, or is made new.
    fs::create_directory(dir_ / "folder");
    ::chmod(path("folder").c_str(), 0555);
    EXPECT_FALSE(isWriteProtected(path("folder")));
    EXPECT_FALSE(isWriteProtected(path("missing.cob")));
    fs::create_symlink("missing.cob", dir_ / "dangling.cob");
    EXPECT_FALSE(isWriteProtected(path("dangling.cob")));
}

TEST_F(WriteProtection, TheFirstProtectedOfAGroupIsNamed) {
    for (const char* name : {"tree.obj", "tree.mtl", "tree_bark.png"})
        writePlain(name, "x");
    ::chmod(path("tree.mtl").c_str(), 0444);
    ::chmod(path("tree_bark.png").c_str(), 0444);
    EXPECT_EQ(firstWriteProtected({path("tree.obj"), path("tree.mtl"), path("tree_bark.png")}),
              path("tree.mtl"));
    EXPECT_EQ(firstWriteProtected({path("tree.obj"), path("new.png")}), std::nullopt);
}

}  // namespace
}  // namespace vimble
