// The sample trees: where the program finds them, that the folder and the
// README's table agree, and that every sample grows and plants in every
// format with the seed it was judged with.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/sample_library.h"
#include "app/run_vimble.h"
#include "app/test_errors.h"
#include "export/export_model.h"
#include "grow/growth.h"
#include "tree/error.h"

namespace vimble {
namespace {

namespace fs = std::filesystem;
using cli::SampleLibrary;
using testing::errorOf;
using testing::TempFolder;
using testing::writeFileText;

const fs::path kSourceSamples =
    fs::path(VIMBLE_TEST_DATA).parent_path().parent_path() / "data" / "samples";

// The sample files of the sources, by their own listing of the folder.
std::vector<std::string> sourceSampleNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kSourceSamples))
        if (entry.path().extension() == ".json")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The README's "Branches" column: the trunk and every branch of the tree
// that the sample grows with its seed.
std::map<std::string, int> readmeBranchCounts() {
    std::map<std::string, int> counts;
    std::istringstream in(testing::readFileText(kSourceSamples / "README.md"));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("| `", 0) != 0)
            continue;
        std::vector<std::string> cells;
        std::istringstream row(line.substr(1));
        for (std::string cell; std::getline(row, cell, '|');)
            cells.push_back(cell);
        // | `name` | what it shows | seed | levels | branches | leaves |
        if (cells.size() >= 5)
            counts[cells[0].substr(2, cells[0].find('`', 2) - 2)] = std::stoi(cells[4]);
    }
    return counts;
}

TEST(SampleLibrary, TheProgramsCopyListsTheFilesOfTheSources) {
    // app_tests sits beside the program in the build folder, so it finds
    // the same copy the program does.
    const SampleLibrary library = SampleLibrary::forProgram(cli::runningProgram());
    const std::vector<std::string> names = sourceSampleNames();
    ASSERT_GE(names.size(), 10u);
    EXPECT_EQ(library.names(), names);
    // Every sample has its row in the README, and every row its file.
    std::vector<std::string> described;
    for (const cli::SampleInfo& sample : SampleLibrary(kSourceSamples).list()) {
        EXPECT_NE(sample.description, "") << sample.name;
        described.push_back(sample.name);
    }
    EXPECT_EQ(described, names);
    std::vector<std::string> rows;
    for (const auto& [name, count] : readmeBranchCounts())
        rows.push_back(name);
    EXPECT_EQ(rows, names);
}

TEST(SampleLibrary, EverySampleGrowsItsCountedTreeAndPlantsInEveryFormat) {
    // Each sample must leave room for other seeds below the 32767 branches
    // that 16-bit branch numbers allow, and grow at once.
    constexpr int32_t kBranchBudget = 32767 / 4;
    const std::map<std::string, int> counted = readmeBranchCounts();
    const SampleLibrary library(kSourceSamples);
    TempFolder folder;
    for (const std::string& name : library.names()) {
        SCOPED_TRACE(name);
        const cli::LoadedTree tree = library.load(name);
        EXPECT_FALSE(tree.warning) << *tree.warning;
        ASSERT_TRUE(tree.seed);
        Random rnd(*tree.seed);
        SegmentList segments;
        GrowTree(tree.levels, segments, rnd);
        ASSERT_TRUE(segments.complete);
        // The counter stands at 1 before the trunk.
        EXPECT_EQ(segments.BranchCount - 1, counted.at(name));
        EXPECT_LE(segments.BranchCount, kBranchBudget);
        for (const ModelFormatInfo& format : kModelFormats) {
            const fs::path model = folder / (name + "." + format.extension);
            // The export goes on drawing where the growth stopped, as plant's does.
            Random export_rnd = rnd;
            ExportModel(format.format, model.string(), segments, tree.levels, tree.shapes,
                        export_rnd);
            EXPECT_GT(fs::file_size(model), 1000u) << format.extension;
            fs::remove(model);
        }
    }
}

TEST(SampleLibrary, OtherSeedsGrowTooWithinTheBranchNumbers) {
    const SampleLibrary library(kSourceSamples);
    for (const std::string& name : library.names()) {
        const cli::LoadedTree tree = library.load(name);
        for (uint64_t seed : {0u, 1u, 1000u}) {
            SCOPED_TRACE(name + " seed " + std::to_string(seed));
            Random rnd(seed);
            SegmentList segments;
            EXPECT_NO_THROW(GrowTree(tree.levels, segments, rnd));
        }
    }
}

TEST(SampleLibrary, OnlyListedNamesAreLoaded) {
    TempFolder folder;
    const fs::path samples = folder / "samples";
    fs::create_directory(samples);
    fs::copy_file(kSourceSamples / "sapling.json", samples / "sapling.json");
    fs::copy_file(kSourceSamples / "palm.json", samples / "palm.json");
    writeFileText(samples / "notes.txt", "not a sample");
    fs::create_directory(samples / "folder.json");
    // A description beside the folder, reachable by a path but not a sample.
    fs::copy_file(kSourceSamples / "oak.json", folder / "oak.json");
    const SampleLibrary library(samples);
    EXPECT_EQ(library.names(), (std::vector<std::string>{"palm", "sapling"}));
    // Without a README the samples have no descriptions, but are listed.
    ASSERT_EQ(library.list().size(), 2u);
    EXPECT_EQ(library.list()[0].description, "");
    EXPECT_EQ(library.load("palm").seed, 3u);
    for (const char* name : {"oak", "../oak", "Palm", "palm.json", "folder", "notes", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(errorOf([&] { library.load(name); }),
                  "unknown sample \"" + std::string(name) + "\" (the samples are: palm, sapling)");
    }
    const SampleLibrary none(folder / "missing");
    EXPECT_EQ(none.names(), std::vector<std::string>{});
    EXPECT_EQ(
        errorOf([&] { none.load("oak"); }),
        "unknown sample \"oak\" (there are no samples in '" + (folder / "missing").string() + "')");
}

TEST(SampleLibrary, TheInstalledPlaceComesBeforeTheBuildFoldersCopy) {
    TempFolder folder;
    const fs::path prefix = folder.work();
    const fs::path program = prefix / "bin" / "vimble";
    const fs::path installed = prefix / "share" / "vimble" / "samples";
    const fs::path beside = prefix / "bin" / "samples";
    EXPECT_EQ(cli::sampleFolderCandidates(program), (std::vector<fs::path>{installed, beside}));

    EXPECT_EQ(errorOf([&] { SampleLibrary::forProgram(program); }),
              "no sample trees found (looked in '" + installed.string() + "' or '" +
                  beside.string() + "')");
    fs::create_directories(beside);
    EXPECT_EQ(SampleLibrary::forProgram(program).folder(), beside);
    fs::create_directories(installed);
    EXPECT_EQ(SampleLibrary::forProgram(program).folder(), installed);
}

}  // namespace
}  // namespace vimble
