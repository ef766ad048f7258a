/*
 * Checks the table of seven property tabs and the two functions driven by it: loadTab turns the
 * fields of a TLevel into the texts and states of a TabValues, and storeTab converts them back. A
 * store works field by field and throws at the first text that does not convert, leaving earlier
 * fields changed. The tests therefore load a tab first, so that its texts are valid, then alter
 * single controls and store. visitLevelFields reaches the fields independently of the tabs, which
 * lets one test prove that the tabs leave out nothing but the link.
 */
#include "edit/property_tabs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>

#include "tree/error.h"

namespace vimble {
namespace {

const PropertyTab& tab(int t) {
    return propertyTabs()[static_cast<std::size_t>(t)];
}

// The text of the error `action` throws, or "" when it throws none.
std::string errorOf(const std::function<void()>& action) {
    // Only Error is caught, so an exception of another type fails the test. The empty result
    // matches the empty error texts in the case tables.
    try {
        action();
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

// A level whose every field holds a value of its own, none of them the
// default, each one that the page's texts carry exactly.
TLevel distinctLevel() {
    TLevel lv;
    int n = 3;
    visitLevelFields(lv, [&n](const char*, auto& field) {
        using T = std::remove_reference_t<decltype(field)>;
        // Raised before use, so the first field gets 4, and numbers taken from it differ from
        // field to field; two controls bound to each other's fields would show up.
        ++n;
        if constexpr (std::is_same_v<T, TProfile>) {
            // The remainder keeps values within 0 to 200, and the factor 7 shifts each profile
            // against the others: with n = 4 the cells run from 28 to 127.
            for (int i = 0; i < kProfileCells; ++i)
                field.values[static_cast<std::size_t>(i)] = static_cast<uint8_t>((n * 7 + i) % 201);
            field.sum = static_cast<int16_t>(n);
        } else if constexpr (std::is_same_v<T, double>) {
            // A quarter is exact in binary and short in decimal, so the trip through text loses
            // nothing.
            field = n + 0.25;
        } else if constexpr (std::is_same_v<T, bool>) {
            field = true;
        } else if constexpr (std::is_same_v<T, LinkSlot>) {
            field.raw = 77;
        } else {
            field = static_cast<T>(-n);
        }
    });
    // The loop gave this field a negative number, which is no leaf shape and so would not come
    // through the leaf box.
    lv.LeafType = 4;
    // The two noise percentages are whole numbers on the page.
    lv.DiameterNoise = 12;
    // Differs from the diameter noise so that mixing up the two fields would be noticed.
    lv.LengthNoise = 13;
    return lv;
}

// Each field as text, in stored order; the profiles without their sums.
std::vector<std::pair<std::string, std::string>> fieldsOf(const TLevel& lv) {
    // A profile's bytes are packed into the string as they are; the text serves only for
    // comparison and is not meant to be read.
    std::vector<std::pair<std::string, std::string>> out;
    visitLevelFields(lv, [&out](const char* name, const auto& field) {
        using T = std::remove_cvref_t<decltype(field)>;
        std::string text;
        if constexpr (std::is_same_v<T, TProfile>)
            text.assign(field.values.begin(), field.values.end());
        else if constexpr (std::is_same_v<T, LinkSlot>)
            text = std::to_string(field.raw);
        else
            text = std::to_string(field);
        out.emplace_back(name, text);
    });
    return out;
}

TEST(PropertyTabs, TheSevenTabsCoverEveryFieldOfTheLevel) {
    // Loading every tab from one level and storing it into another carries
    // every field across: each field has its control on some tab.
    const TLevel from = distinctLevel();
    TLevel to;
    for (const PropertyTab& t : propertyTabs()) {
        // Fresh for each tab, so that nothing left over from one tab can hide a control that
        // another fails to load.
        TabValues values;
        loadTab(t, from, values);
        storeTab(t, values, to);
    }
    const auto a = fieldsOf(from);
    const auto b = fieldsOf(to);
    // Must stop here on a mismatch, as the loop below uses one index for both lists.
    ASSERT_EQ(a.size(), b.size());
    std::vector<std::string> differing;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].second != b[i].second)
            differing.push_back(a[i].first);
    // The link bytes belong to the file, not to the page.
    EXPECT_EQ(differing, std::vector<std::string>{"Next"});
    // Profile sums are never carried.
    EXPECT_EQ(to.DiameterProfile.sum, 0);
}

TEST(PropertyTabs, TabsOfTheTabSet) {
    const char* captions[] = {"Diameter", "Length",  "Angle", "Direction",
                              "Children", "Leaf...", "...   "};
    for (int t = 0; t < kPropertyTabCount; ++t) {
        EXPECT_STREQ(tab(t).caption, captions[t]);
        // The help contexts run in tab order from 7 for Diameter to 13 for the last tab.
        EXPECT_EQ(tab(t).help_context, 7 + t);
    }
    EXPECT_EQ(tab(2).check_box, &TLevel::AbsoluteAngle);
    EXPECT_EQ(tab(3).check_box, &TLevel::AbsoluteDir);
    EXPECT_TRUE(tab(5).leaf_type);
}

TEST(PropertyTabs, CaptionsAndThumbnailsThatDependOnTheLevel) {
    // The last argument is true for level 1, whose diameter is given as such; for other levels the
    // same row is a percentage of the parent's.
    EXPECT_STREQ(rowCaption(tab(0), 0, true), "Max diameter:");
    EXPECT_STREQ(rowCaption(tab(0), 0, false), "% of parent diameter:");
    EXPECT_STREQ(rowCaption(tab(0), 1, true), "Diameter noise %:");
    // Level 1's length profile holds the user leaf.
    EXPECT_FALSE(thumbnailShown(tab(1), 0, true));
    EXPECT_TRUE(thumbnailShown(tab(1), 0, false));
    EXPECT_TRUE(thumbnailShown(tab(0), 0, true));
    EXPECT_FALSE(thumbnailShown(tab(0), 1, false));
    const auto& angle = tab(2).rows[1].thumbnail;
    ASSERT_TRUE(angle.has_value());
    EXPECT_STREQ(angle->captions[0], "Parent ang.");
    EXPECT_STREQ(angle->captions[1], "Starting ang.");
    EXPECT_STREQ(angle->captions[2], "(360+)Parent ang.");
    EXPECT_STREQ(angle->captions[3], "Lenght");
    EXPECT_STREQ(tab(0).rows[0].thumbnail->captions[1], "");  // "--"
}

TEST(PropertyTabs, LoadShowsRealsInTheGeneralFormat) {
    TLevel lv;
    lv.MaxDiameter = 0.2;
    lv.DiameterNoise = 100;
    lv.DiameterCuts = -5;
    lv.LeafType = 9;
    TabValues values;
    // Text already in the control must be replaced by the load, not kept.
    values.edits[0] = "typed";
    loadTab(tab(0), lv, values);
    // The shortest form is expected, not the digits of the double nearest to 0.2.
    EXPECT_EQ(values.edits[0], "0.2");
    EXPECT_EQ(values.edits[1], "100");
    EXPECT_EQ(values.edits[2], "-5");
    loadTab(tab(5), lv, values);
    EXPECT_EQ(values.leaf_type, 9);
    // A leaf type that names no shape selects nothing.
    lv.LeafType = 10;
    loadTab(tab(5), lv, values);
    EXPECT_EQ(values.leaf_type, -1);
}

TEST(PropertyTabs, Conversions) {
    struct Case {
        Conversion conversion;
        const char* text;
        // Looked at only when `error` is empty; the 0 in the failing cases is a filler.
        double value;
        const char* error;
    };
    const Case cases[] = {
        {Conversion::Real, "0.2", 0.2, ""},
        {Conversion::Real, " -3 ", -3, ""},
        {Conversion::Real, "1e300", 1e300, ""},
        {Conversion::Real, "1e400", 0, "Floating point overflow"},
        {Conversion::Real, "abc", 0, "'abc' is not a valid floating point value"},
        {Conversion::Real, "", 0, "'' is not a valid floating point value"},
        {Conversion::WholeReal, "40", 40, ""},
        {Conversion::WholeReal, "2.5", 0, "'2.5' is not a valid integer value"},
        {Conversion::WholeReal, "3.", 0, "'3.' is not a valid integer value"},
        {Conversion::WholeInt8, "127", 127, ""},
        {Conversion::WholeInt8, "-128", -128, ""},
        {Conversion::WholeInt8, "200", 0, "Range check error"},
        {Conversion::WholeInt8, "-129", 0, "Range check error"},
        {Conversion::WholeInt16, "-32768", -32768, ""},
        {Conversion::WholeInt16, "32768", 0, "Range check error"},
        {Conversion::WholeInt16, "1e3", 0, "'1e3' is not a valid integer value"},
    };
    // One field of each conversion, from the table itself.
    const auto row_of = [](Conversion c) -> std::pair<int, int> {
        // Gives tab and row of a field with the wanted conversion, so that each case runs through
        // the real load and store.
        switch (c) {
            case Conversion::Real:
                return {0, 0};  // MaxDiameter
            case Conversion::WholeReal:
                return {0, 1};  // DiameterNoise
            case Conversion::WholeInt8:
                return {0, 2};  // DiameterCuts
            case Conversion::WholeInt16:
                return {4, 0};  // ChildMin
        }
        return {0, 0};
    };
    for (const Case& c : cases) {
        const auto [t, r] = row_of(c.conversion);
        // If the table's rows move, this fails instead of letting the case test another conversion
        // without notice. Texts that are whole numbers but do not fit, such as 200 for 8 bits,
        // expect the range error; "2.5" expects the integer one.
        ASSERT_EQ(tab(t).rows[static_cast<std::size_t>(r)].edit->conversion, c.conversion);
        TLevel lv;
        TabValues values;
        // Fills the other rows with valid texts, as an empty edit of a real field would raise an
        // error of its own.
        loadTab(tab(t), lv, values);
        values.edits[static_cast<std::size_t>(r)] = c.text;
        EXPECT_EQ(errorOf([&] { storeTab(tab(t), values, lv); }), c.error) << c.text;
        if (*c.error != '\0')
            continue;
        // The stored field is read back through the page, so the shown text must also convert to
        // the exact value, even for 1e300.
        TabValues back;
        loadTab(tab(t), lv, back);
        EXPECT_EQ(std::stod(back.edits[static_cast<std::size_t>(r)]), c.value) << c.text;
    }
}

TEST(PropertyTabs, AStoreStopsAtTheFirstFieldThatFails) {
    // Each tab stores in its own order; the fields before the failing one
    // take the new values, that one and the later ones keep the old.
    struct Case {
        int tab;
        int bad_row;
        const char* bad_text;
        const char* error;
        // Pointers to members let one loop check fields of different tabs. Fields in `stored` must
        // hold the 1 typed into every edit, those in `kept` the 0 of a fresh level.
        std::vector<double TLevel::*> stored;
        std::vector<double TLevel::*> kept;
        bool profiles_stored;
    };
    const Case cases[] = {
        {0, 1, "2.5", "'2.5' is not a valid integer value", {&TLevel::MaxDiameter}, {}, false},
        {0,
         2,
         "200",
         "Range check error",
         {&TLevel::MaxDiameter, &TLevel::DiameterNoise},
         {},
         false},
        // The Angle tab stores its third row first.
        {2,
         0,
         "x",
         "'x' is not a valid floating point value",
         {&TLevel::AngleNoise},
         {&TLevel::StartAngleNoise},
         false},
        // The Leaf... tab stores its thumbnails first.
        {5,
         1,
         "y",
         "'y' is not a valid floating point value",
         {&TLevel::LeafSize},
         {&TLevel::LeafDist, &TLevel::LeafDistNoise},
         true},
    };
    for (const Case& c : cases) {
        const PropertyTab& t = tab(c.tab);
        TLevel lv;
        TabValues values;
        loadTab(t, lv, values);
        // All rows first get good input and one is then spoiled, so the error can come only from
        // that row.
        for (std::size_t r = 0; r < 3; ++r) {
            if (t.rows[r].edit)
                values.edits[r] = "1";
            values.thumbnails[r].fill(150);
        }
        values.edits[static_cast<std::size_t>(c.bad_row)] = c.bad_text;
        // Both differ from a fresh level's values, so finding false and 0 afterwards shows that
        // the failed store never got as far as the check box or the leaf type.
        values.checked = true;
        values.leaf_type = 3;
        EXPECT_EQ(errorOf([&] { storeTab(t, values, lv); }), c.error) << c.tab;
        for (auto field : c.stored)
            EXPECT_EQ(lv.*field, 1) << c.tab;
        for (auto field : c.kept)
            EXPECT_EQ(lv.*field, 0) << c.tab;
        for (std::size_t r = 0; r < 3; ++r) {
            if (const auto& thumb = t.rows[r].thumbnail) {
                // Cell 0 holds 150 only if the thumbnail was copied before the failure, which is
                // expected of the Leaf... tab alone.
                EXPECT_EQ((lv.*thumb->profile).values[0] == 150, c.profiles_stored) << c.tab;
            }
        }
        EXPECT_FALSE(lv.AbsoluteAngle);
        EXPECT_EQ(lv.LeafType, 0);
    }
}

TEST(PropertyTabs, OnlyLeafShapesReachTheLeafType) {
    // -1 is an empty box, 10 the "Edit user leaf" command.
    for (const int index : {-1, 10}) {
        TLevel lv;
        lv.LeafType = 2;
        TabValues values;
        // The edits need valid texts here too, or the store would throw before the leaf type
        // matters.
        loadTab(tab(5), lv, values);
        values.leaf_type = index;
        storeTab(tab(5), values, lv);
        EXPECT_EQ(lv.LeafType, 2) << index;
    }
    TLevel lv;
    TabValues values;
    loadTab(tab(5), lv, values);
    // The highest shape number, next to the refused 10, marks the upper limit.
    values.leaf_type = 9;
    storeTab(tab(5), values, lv);
    EXPECT_EQ(lv.LeafType, 9);
}

}  // namespace
}  // namespace vimble
