// A file written through a chain of symbolic links in several folders: each
// link's target is read from the folder of that link, not of the first, so
// the bytes land in the file the last link names and every link stays.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tree/safe_file.h"

namespace vimble {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> filesUnder(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        out.push_back(fs::relative(entry.path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(SafeFileLinks, AChainAcrossFoldersWritesTheFileAtItsEnd) {
    const struct {
        const char* label;
        const char* first;   // link.dat -> first
        const char* hop;     // where the second link lies, from the top
        const char* second;  // the second link -> second, from its own folder
        const char* target;  // the file that gets the bytes
    } cases[] = {
        {"beside the second link", "real/hop.dat", "real/hop.dat", "tree.dat", "real/tree.dat"},
        {"up from a deeper folder", "real/deeper/hop.dat", "real/deeper/hop.dat", "../tree.dat",
         "real/tree.dat"},
        {"on into a third folder", "real/hop.dat", "real/hop.dat", "../other/tree.dat",
         "other/tree.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string pattern = (fs::temp_directory_path() / "vimble-links-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        const fs::path dir = pattern;
        fs::create_directories(dir / "real" / "deeper");
        fs::create_directories(dir / "other");
        std::ofstream(dir / c.target) << "old";
        fs::create_symlink(c.first, dir / "link.dat");
        fs::create_symlink(c.second, dir / c.hop);
        const std::vector<std::string> before = filesUnder(dir);

        SafeFileWriter writer((dir / "link.dat").string());
        writer.write("new bytes");
        writer.commit();

        std::ifstream in(dir / c.target);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, "new bytes");
        EXPECT_EQ(fs::read_symlink(dir / "link.dat"), c.first);
        EXPECT_EQ(fs::read_symlink(dir / c.hop), c.second);
        // No file made anywhere else, no temporary left behind.
        EXPECT_EQ(filesUnder(dir), before);
        fs::remove_all(dir);
    }
}

}  // namespace
}  // namespace vimble
