/*
 * Checks the dialogs that change one of the four generator settings: the texts they show, and what
 * storeSetupAnswer does with the text typed in. An answer has three outcomes: it is stored and the
 * call returns true, it is out of range and the call returns false, or it is no readable number
 * and the call throws. In the last two the old setting must stay. Most answers run through one
 * table-driven test, named after its setting and answer.
 */
#include "edit/profile_setup.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <string>

#include "tree/error.h"
#include "tree/numeric.h"

namespace vimble {
namespace {

// A setting read back as a number, to compare without caring for its type.
long double settingOf(const GeneratorSettings& g, ProfileSetup setup) {
    switch (setup) {
        case ProfileSetup::kGauss:
            return g.Deviation;
        case ProfileSetup::kConstant:
            return g.Constant;
        case ProfileSetup::kQuantize:
            return g.Quants;
        case ProfileSetup::kAverage:
            return g.Average;
    }
    // Reached only by a value outside the enumeration. The table expects no negative number to be
    // stored, so -1 cannot be mistaken for an accepted setting.
    return -1;
}

// The two last fields pick the outcome: a value in `stored` means accepted, an empty one means
// refused without an error, and a text in `error` means the call must throw exactly that.
struct AnswerCase {
    ProfileSetup setup;
    const char* answer;
    // Accepted: the new setting; nothing when the old value stays.
    std::optional<long double> stored;
    // The conversion error, when the answer is no number for the setting.
    const char* error = nullptr;
};

// GoogleTest finds this by its name in the type's namespace and prints it for a failing case in
// place of the raw bytes.
void PrintTo(const AnswerCase& c, std::ostream* out) {
    *out << setupDialogText(c.setup).caption << " answered '" << c.answer << "'";
}

class SetupAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(SetupAnswerTest, StoresInRangeKeepsOutOfRangeAndThrowsOnNoNumber) {
    const AnswerCase& c = GetParam();
    GeneratorSettings g;
    // Taken before the call, as the default setting is what a refused or unreadable answer must
    // leave behind.
    const long double before = settingOf(g, c.setup);
    if (c.error) {
        try {
            storeSetupAnswer(g, c.setup, c.answer);
            ADD_FAILURE() << "no error for '" << c.answer << "'";
        } catch (const Error& e) {
            // One side has to be a std::string: two char pointers would be compared by address,
            // not by text.
            EXPECT_EQ(std::string(e.what()), c.error);
        }
        EXPECT_EQ(settingOf(g, c.setup), before);
        return;
    }
    EXPECT_EQ(storeSetupAnswer(g, c.setup, c.answer), c.stored.has_value()) << c.answer;
    EXPECT_EQ(settingOf(g, c.setup), c.stored.value_or(before)) << c.answer;
}

constexpr auto kGauss = ProfileSetup::kGauss;
constexpr auto kConstant = ProfileSetup::kConstant;
constexpr auto kQuantize = ProfileSetup::kQuantize;
constexpr auto kAverage = ProfileSetup::kAverage;

// The whole-number settings are tried at limits and just past them: 1 and 100 are accepted as
// quants, 0 and 101 refused. A number that can be read but is out of range, such as 201 for the
// constant, is refused quietly, while 40000 already throws.
INSTANTIATE_TEST_SUITE_P(
    Answers, SetupAnswerTest,
    ::testing::Values(
        AnswerCase{kQuantize, "0", std::nullopt},
        AnswerCase{kQuantize, "abc", std::nullopt, "'abc' is not a valid integer value"},
        AnswerCase{kQuantize, " 100 ", 100}, AnswerCase{kQuantize, "1", 1},
        AnswerCase{kQuantize, "101", std::nullopt},
        AnswerCase{kQuantize, "2.5", std::nullopt, "'2.5' is not a valid integer value"},
        AnswerCase{kAverage, "50", 50}, AnswerCase{kAverage, "51", std::nullopt},
        AnswerCase{kAverage, "-3", std::nullopt}, AnswerCase{kConstant, "0", 0},
        AnswerCase{kConstant, "200", 200}, AnswerCase{kConstant, "201", std::nullopt},
        // Beyond 16 bits the reading itself fails.
        AnswerCase{kConstant, "40000", std::nullopt, kRangeCheckError},
        AnswerCase{kConstant, "", std::nullopt, "'' is not a valid integer value"},
        AnswerCase{kGauss, "0.5", 0.5L}, AnswerCase{kGauss, "2", 2.0L},
        AnswerCase{kGauss, "0", std::nullopt}, AnswerCase{kGauss, "-0.3", std::nullopt},
        // Below the 6-byte real's smallest number: stored it would be 0.
        AnswerCase{kGauss, "1E-40", std::nullopt},
        AnswerCase{kGauss, "deep", std::nullopt, "'deep' is not a valid floating point value"},
        AnswerCase{kGauss, "1E39", std::nullopt, kFloatingPointOverflow}),
    [](const ::testing::TestParamInfo<AnswerCase>& case_info) {
        // Setting and answer, spelt in the letters a test name may hold.
        const ProfileSetup setup = case_info.param.setup;
        std::string name = setup == kGauss      ? "Gauss"
                           : setup == kConstant ? "Constant"
                           : setup == kQuantize ? "Quantize"
                                                : "Average";
        // Names must be unique within the suite. Spaces are dropped, so " 100 " becomes
        // Quantize_100, and adding "100" for the same setting would clash with it; "1E-40" becomes
        // Gauss_1Eminus40.
        name += '_';
        const std::string answer = case_info.param.answer;
        if (answer.empty())
            name += "empty";
        for (char c : answer) {
            if (std::isalnum(static_cast<unsigned char>(c)))
                name += c;
            else if (c == '-')
                name += "minus";
            else if (c == '.')
                name += "point";
        }
        return name;
    });

TEST(SetupAnswer, DeviationIsStoredAsTheSixByteReal) {
    GeneratorSettings g;
    // 0.1 has no exact binary form, so the 6-byte real nearest to it differs from the long double.
    // The two checks together show that the rounding happens when the answer is stored.
    ASSERT_TRUE(storeSetupAnswer(g, kGauss, "0.1"));
    EXPECT_EQ(g.Deviation, roundToReal48(0.1L));
    EXPECT_NE(g.Deviation, 0.1L);
    // The smallest 6-byte real is accepted.
    ASSERT_TRUE(storeSetupAnswer(g, kGauss, "3E-39"));
    EXPECT_GT(g.Deviation, 0);
}

TEST(SetupAnswer, DialogTextsAndCancelKeepTheSettings) {
    struct Case {
        ProfileSetup setup;
        const char* caption;
        const char* prompt;
        const char* default_text;
    };
    const Case cases[] = {
        {kGauss, "Gauss setup", "Enter new deviation:", "0.3"},
        {kConstant, "Constant setup", "Enter new constant (0-200):", "100"},
        {kQuantize, "Quantize setup", "Enter new quant # (1-100):", "10"},
        {kAverage, "Average setup", "Enter new average range (1-50):", "10"},
    };
    for (const Case& c : cases) {
        GeneratorSettings g;
        EXPECT_STREQ(setupDialogText(c.setup).caption, c.caption);
        EXPECT_STREQ(setupDialogText(c.setup).prompt, c.prompt);
        // Made from the settings passed in, so the table lists the defaults of a fresh
        // GeneratorSettings.
        const std::string default_text = setupDefaultText(g, c.setup);
        EXPECT_EQ(default_text, c.default_text);
        // Cancel gives the default text back: the same setting, bit for bit.
        const GeneratorSettings before = g;
        // Cancel is thus an accepted answer that returns true, which works only while each default
        // text reads back to the very setting it was made from.
        EXPECT_TRUE(storeSetupAnswer(g, c.setup, default_text)) << c.caption;
        // Checked for every dialog, so storing one of the other settings may not touch the
        // deviation either.
        EXPECT_EQ(g.Deviation, before.Deviation);
        EXPECT_EQ(settingOf(g, c.setup), settingOf(before, c.setup));
    }
}

}  // namespace
}  // namespace vimble
