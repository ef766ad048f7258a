// `vimble samples` and `vimble new --sample NAME OUT`, driven through the
// built program, which finds the samples copied beside it in the build folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/level_json.h"
#include "app/cli/sample_library.h"
#include "app/run_vimble.h"
#include "app/test_errors.h"
#include "tree/property_file.h"

namespace vimble {
namespace {

namespace fs = std::filesystem;
using testing::readFileText;
using testing::RunResult;
using testing::TempFolder;
using testing::writeFileText;

// Starts from the path of the built program, so the names, descriptions and trees the tests expect
// come from its own sample set and need no change when a sample is added.
cli::SampleLibrary programsSamples() {
    return cli::SampleLibrary::forProgram(fs::path(VIMBLE_EXE));
}

TEST(SamplesCommand, ListsEveryNameWithWhatItShows) {
    TempFolder folder;
    const RunResult r = folder.run({"samples"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // The loop below pairs output lines with samples by index. That relies on the program printing
    // in the order list() gives, and on the counts being equal, hence the ASSERT before lines[i]
    // is read.
    const std::vector<cli::SampleInfo> samples = programsSamples().list();
    ASSERT_EQ(lines.size(), samples.size());
    // One column of names, the descriptions lined up two blanks after the
    // longest.
    std::size_t column = 0;
    // With "oak" and "baobab" alone the column would be 6 + 2 = 8, so "oak" would be followed by
    // five blanks.
    for (const cli::SampleInfo& sample : samples)
        column = std::max(column, sample.name.size() + 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(samples[i].name);
        // The blank after the name is compared too, so a longer name that merely begins with this
        // one does not pass.
        EXPECT_EQ(lines[i].substr(0, samples[i].name.size() + 1), samples[i].name + " ");
        EXPECT_EQ(lines[i].find_first_not_of(' ', samples[i].name.size()), column);
        EXPECT_EQ(lines[i].substr(column), samples[i].description);
    }
}

TEST(SamplesCommand, NewWritesASampleInEitherForm) {
    TempFolder folder;
    const cli::SampleLibrary library = programsSamples();
    // Loaded directly from the library as the reference for both forms. The test dereferences
    // oak.seed, so the oak sample has to carry a seed.
    const cli::LoadedTree oak = library.load("oak");

    // The JSON form is the sample file itself, seed and all.
    const RunResult json = folder.run({"new", "--sample", "oak", "oak.json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.err, "");
    EXPECT_EQ(readFileText(folder / "oak.json"), readFileText(library.pathOf("oak")));

    // A property file keeps the levels; the seed it cannot keep is named.
    const RunResult dat = folder.run({"new", "--sample=oak", "oak.dat"});
    ASSERT_EQ(dat.status, 0) << dat.err;
    EXPECT_EQ(readFileText(folder / "oak.dat"), propertyBytes(oak.levels));
    EXPECT_EQ(dat.err, "vimble: note: 'oak.dat' holds no seed; plant it with --seed " +
                           std::to_string(*oak.seed) + " to grow the sample's own tree\n");
    // Follows the note's advice: the property file planted with the seed given by hand must grow
    // the same model, byte for byte, as the JSON file, whose seed is taken from the file itself.
    EXPECT_EQ(folder.run({"plant", "oak.dat", "a.cob", "--seed", std::to_string(*oak.seed)}).status,
              0);
    EXPECT_EQ(folder.run({"plant", "oak.json", "b.cob"}).status, 0);
    EXPECT_EQ(readFileText(folder / "a.cob"), readFileText(folder / "b.cob"));
}

TEST(SamplesCommand, MistakesWriteNothing) {
    TempFolder folder;
    // An existing file under the name the first case asks for, so a run that opened its output
    // before looking up the sample would be caught.
    writeFileText(folder / "keep.json", "old");
    // A name the library lacks ends with status 1, and a path such as "../samples/oak" counts as
    // just another unknown name. Mistakes in the command line itself, an unknown file type among
    // them, end with status 2.
    const struct {
        std::vector<std::string> args;
        int status;
        // Only the beginning of the error line, which is how expectFailureLine compares it, so the
        // full list of samples is not spelled out.
        std::string message;
    } cases[] = {
        {{"new", "--sample", "nope", "keep.json"},
         1,
         "vimble: unknown sample \"nope\" (the samples are: baobab, birch, "},
        {{"new", "--sample", "../samples/oak", "x.json"}, 1, "vimble: unknown sample"},
        {{"new", "--sample", "oak", "oak.txt"}, 2, "vimble: 'oak.txt': unknown file type"},
        {{"new", "--sample", "oak"}, 2, "vimble: new takes 1 name, not 0"},
        {{"new", "x.json", "--sample"}, 2, "vimble: --sample needs a value"},
        {{"samples", "oak"}, 2, "vimble: samples takes 0 names, not 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[c.args.size() - 1]);
        testing::expectFailureLine(folder.run(c.args), c.status, c.message);
    }
    // Looked at once after the whole table, so a file left behind by an earlier case fails here as
    // well.
    EXPECT_EQ(folder.files(), std::vector<std::string>{"keep.json"});
    EXPECT_EQ(readFileText(folder / "keep.json"), "old");
}

}  // namespace
}  // namespace vimble
