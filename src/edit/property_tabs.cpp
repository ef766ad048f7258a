/*
 * Describes the seven property tabs as a table and moves values between a TLevel and the page's
 * controls by following it. Member pointers in the table name the fields, so loadTab and storeTab
 * need no code for a particular tab. loadTab fills TabValues from the level, the user edits them,
 * and storeTab writes them back in the tab's store_order. Loading has to come first, since storing
 * writes every control the order lists, whether or not it was changed or visible.
 */
#include "edit/property_tabs.h"

#include <cassert>
#include <cmath>
#include <limits>

#include "tree/error.h"
#include "tree/numeric.h"

namespace vimble {

namespace {

// This helper and the three after it pair a conversion with the matching kind of field. storeEdit
// relies on that pairing: std::get throws when the variant holds another kind.
EditBinding real(RealField field) {
    return {Conversion::Real, field};
}
EditBinding wholeReal(RealField field) {
    return {Conversion::WholeReal, field};
}
EditBinding int8(Int8Field field) {
    return {Conversion::WholeInt8, field};
}
EditBinding int16(Int16Field field) {
    return {Conversion::WholeInt16, field};
}

// The captions go in the order top, middle, bottom, position axis; the thumbnail starts out
// visible on every level.
ThumbnailBinding thumb(ProfileField profile, const char* top, const char* middle,
                       const char* bottom, const char* axis) {
    return {profile, {top, middle, bottom, axis}, false};
}

// Every step in a store_order needs its counterpart in the same tab: an edit or thumbnail in that
// row, a check_box field, or leaf_type set. storeTab asserts this and then uses the binding
// directly. A control left out of the order would be loaded but its changes never stored.
std::array<PropertyTab, kPropertyTabCount> makeTabs() {
    using enum StoreStep;
    using L = TLevel;
    std::array<PropertyTab, kPropertyTabCount> tabs;

    tabs[0] = {"Diameter",
               7,
               {{{"% of parent diameter:", "Max diameter:", real(&L::MaxDiameter),
                  thumb(&L::DiameterProfile, "Max", "", "0", "Length")},
                 {"Diameter noise %:", nullptr, wholeReal(&L::DiameterNoise), std::nullopt},
                 {"Diameter cuts #:", nullptr, int8(&L::DiameterCuts), std::nullopt}}},
               nullptr,
               false,
               {Edit1, Edit2, Edit3, Thumb1}};

    ThumbnailBinding length_profile =
        thumb(&L::LengthProfile, "Max:", "", "0", "Position on parent");
    // Set before the row is built, because the row takes a copy of this binding.
    length_profile.hidden_on_level1 = true;
    tabs[1] = {"Length",
               8,
               {{{"Length:", nullptr, real(&L::Length), length_profile},
                 {"Length noise %:", nullptr, wholeReal(&L::LengthNoise), std::nullopt},
                 {"Length cuts #:", nullptr, int8(&L::LengthCuts), std::nullopt}}},
               nullptr,
               false,
               {Edit1, Edit2, Edit3, Thumb1}};

    // The middle row has no edit box, so the order has no Edit2. Edit3 precedes Edit1: if the
    // starting noise does not convert, AngleNoise is already stored while the profiles and the
    // check box are not.
    tabs[2] = {
        "Angle",
        9,
        {{{"Starting noise%,angle:", nullptr, real(&L::StartAngleNoise),
           thumb(&L::StartAngleProfile, "+180", "0", "-180", "Position on parent")},
          {"Angle profile:", nullptr, std::nullopt,
           thumb(&L::AngleProfile, "Parent ang.", "Starting ang.", "(360+)Parent ang.", "Lenght")},
          {"Angle noise %:", nullptr, real(&L::AngleNoise),
           thumb(&L::AngleNoiseProfile, "Max", "", "0", "Lenght")}}},
        &L::AbsoluteAngle,
        false,
        {Edit3, Edit1, Thumb1, Thumb2, Thumb3, CheckBox}};

    tabs[3] = {
        "Direction",
        10,
        {{{"Starting dir.:", nullptr, std::nullopt,
           thumb(&L::StartDirProfile, "±180", "", "0", "Position on parent")},
          {"Dir. profile:", nullptr, std::nullopt,
           thumb(&L::DirProfile, "Parent dir.", "Starting dir.", "(360+)Parent dir.", "Lenght")},
          {"Dir. noise %:", nullptr, real(&L::DirNoise),
           thumb(&L::DirNoiseProfile, "Max", "", "0", "Lenght")}}},
        &L::AbsoluteDir,
        false,
        {Edit3, Thumb1, Thumb2, Thumb3, CheckBox}};

    tabs[4] = {"Children",
               11,
               {{{"Child min.:", nullptr, int16(&L::ChildMin), std::nullopt},
                 {"Child max.:", nullptr, int16(&L::ChildMax), std::nullopt},
                 {"Child distribution:", nullptr, std::nullopt,
                  thumb(&L::ChildProfile, "(Prob.) 100%", "", "0%", "Position on parent")}}},
               nullptr,
               false,
               {Edit1, Edit2, Thumb3}};

    // The thumbnails come before the edits here, so a bad text in the first box leaves both leaf
    // profiles already replaced. LeafType comes last and is reached only when all three numbers
    // convert.
    tabs[5] = {"Leaf...",
               12,
               {{{"Size:", nullptr, real(&L::LeafSize),
                  thumb(&L::LeafSizeProfile, "Max", "", "0", "Position on branch")},
                 {"Dist to branch:", nullptr, real(&L::LeafDist),
                  thumb(&L::LeafDistProfile, "Max", "", "Branch diameter", "Position on branch")},
                 {"Dist. noise %:", nullptr, real(&L::LeafDistNoise), std::nullopt}}},
               nullptr,
               true,
               {Thumb1, Thumb2, Edit1, Edit2, Edit3, LeafType}};

    tabs[6] = {
        "...   ",
        13,
        {{{"Angle:", nullptr, std::nullopt,
           thumb(&L::LeafAngleProfile, "Branch ang.", "", "-Branch ang.", "Position on branch")},
          {"Direction:", nullptr, std::nullopt,
           thumb(&L::LeafDirProfile, "(Prob.) 100%", "", "0%",
                 "Direction (middle is to earth, sides to sky)")},
          {"Number:", nullptr, int16(&L::LeafNumber),
           thumb(&L::LeafProfile, "(Prob.) 100%", "", "0%", "Position on branch")}}},
        nullptr,
        false,
        {Thumb1, Thumb2, Thumb3, Edit3}};
    return tabs;
}

std::string editText(const EditBinding& edit, const TLevel& level) {
    // The visitor is instantiated once for each kind of field, and the branch is chosen at compile
    // time.
    return std::visit(
        [&level](auto field) -> std::string {
            // The const matters to the test below, which compares with const double; a plain
            // double would fall through to std::to_string and its six fixed decimals. An int8_t is
            // promoted to int there, so -5 comes out as "-5" and not as a character.
            const auto value = level.*field;
            if constexpr (std::is_same_v<decltype(value), const double>)
                return formatGeneral(value);
            else
                return std::to_string(value);
        },
        edit.field);
}

void storeEdit(const EditBinding& edit, const std::string& text, TLevel& level) {
    // The field's type alone cannot decide, since Real and WholeReal both write a double. In each
    // case the conversion may throw, and it does so before the assignment, so the field keeps its
    // old value: 200 for an int8_t field is beyond 127 and changes nothing.
    switch (edit.conversion) {
        case Conversion::Real:
            level.*std::get<RealField>(edit.field) = realFieldValue(text);
            return;
        case Conversion::WholeReal:
            level.*std::get<RealField>(edit.field) = wholeRealFieldValue(text);
            return;
        case Conversion::WholeInt8:
            level.*std::get<Int8Field>(edit.field) = narrow<int8_t>(parseInteger(text));
            return;
        case Conversion::WholeInt16:
            level.*std::get<Int16Field>(edit.field) = narrow<int16_t>(parseInteger(text));
            return;
    }
    assert(false && "unknown conversion");
}

// The row a step works on. CheckBox and LeafType belong to no row and give -1, which storeTab must
// not use as an index; its cases for those two steps don't touch it.
int rowOf(StoreStep step) {
    switch (step) {
        case StoreStep::Edit1:
        case StoreStep::Thumb1:
            return 0;
        case StoreStep::Edit2:
        case StoreStep::Thumb2:
            return 1;
        case StoreStep::Edit3:
        case StoreStep::Thumb3:
            return 2;
        default:
            return -1;
    }
}

}  // namespace

// The table is built on the first call and lives until the program ends, so references to its tabs
// can be kept.
const std::array<PropertyTab, kPropertyTabCount>& propertyTabs() {
    static const std::array<PropertyTab, kPropertyTabCount> tabs = makeTabs();
    return tabs;
}

const char* rowCaption(const PropertyTab& tab, int row, bool level1) {
    assert(row >= 0 && row < kPropertyRowCount);
    const PropertyRow& r = tab.rows[static_cast<std::size_t>(row)];
    // A null level1_caption means the ordinary caption serves level 1 too. Only the first row of
    // the Diameter tab differs, showing "Max diameter:" there.
    return level1 && r.level1_caption != nullptr ? r.level1_caption : r.caption;
}

// Answers for display only; loadTab and storeTab handle a hidden thumbnail like any other.
bool thumbnailShown(const PropertyTab& tab, int row, bool level1) {
    assert(row >= 0 && row < kPropertyRowCount);
    const std::optional<ThumbnailBinding>& t = tab.rows[static_cast<std::size_t>(row)].thumbnail;
    return t.has_value() && !(level1 && t->hidden_on_level1);
}

// Serves both directions: loading turns an unknown stored type into "nothing selected", and
// storing skips an index that gives -1. A level with an unknown type thus keeps it until a real
// shape is picked.
int leafTypeIndex(int leaf_type) {
    return leaf_type >= 0 && leaf_type < kLeafTypeCount ? leaf_type : -1;
}

double realFieldValue(std::string_view text) {
    const long double value = parseReal(text);
    // Read in extended precision; a value beyond a real field's range
    // overflows as the floating-point unit reports it.
    if (std::fabs(value) > std::numeric_limits<double>::max())
        throw Error(kFloatingPointOverflow);
    return static_cast<double>(value);
}

// Goes through the integer parser, so the field takes whole numbers only although it is a double.
double wholeRealFieldValue(std::string_view text) {
    return static_cast<double>(parseInteger(text));
}

// Rows, edits and thumbnails share the index r. Entries for controls the tab lacks are not cleared
// and may still hold another tab's values, which is harmless because storeTab reads only what the
// tab's order names.
void loadTab(const PropertyTab& tab, const TLevel& level, TabValues& values) {
    for (std::size_t r = 0; r < tab.rows.size(); ++r) {
        const PropertyRow& row = tab.rows[r];
        if (row.edit)
            values.edits[r] = editText(*row.edit, level);
        // A thumbnail hidden for level 1 still holds the profile, so a store
        // gives the level back exactly what it had.
        if (row.thumbnail)
            values.thumbnails[r] = (level.*row.thumbnail->profile).values;
    }
    if (tab.check_box != nullptr)
        values.checked = level.*tab.check_box;
    if (tab.leaf_type)
        values.leaf_type = leafTypeIndex(level.LeafType);
}

// Expects values that loadTab filled for the same tab: a fresh TabValues holds all-zero
// thumbnails, and storing those would wipe the profiles. Nothing is rolled back when a conversion
// throws, so a caller that needs all or nothing has to store into a copy of the level.
void storeTab(const PropertyTab& tab, const TabValues& values, TLevel& level) {
    for (const StoreStep step : tab.store_order) {
        const int r = rowOf(step);
        switch (step) {
            case StoreStep::Edit1:
            case StoreStep::Edit2:
            case StoreStep::Edit3: {
                const PropertyRow& row = tab.rows[static_cast<std::size_t>(r)];
                assert(row.edit.has_value());
                storeEdit(*row.edit, values.edits[static_cast<std::size_t>(r)], level);
                break;
            }
            case StoreStep::Thumb1:
            case StoreStep::Thumb2:
            case StoreStep::Thumb3: {
                const PropertyRow& row = tab.rows[static_cast<std::size_t>(r)];
                assert(row.thumbnail.has_value());
                // The sum stays as it was; readers recompute it.
                (level.*row.thumbnail->profile).values =
                    values.thumbnails[static_cast<std::size_t>(r)];
                break;
            }
            case StoreStep::CheckBox:
                assert(tab.check_box != nullptr);
                level.*tab.check_box = values.checked;
                break;
            case StoreStep::LeafType:
                assert(tab.leaf_type);
                // The last item opens the leaf editor; it is no leaf type.
                if (leafTypeIndex(values.leaf_type) >= 0)
                    level.LeafType = narrow<int8_t>(values.leaf_type);
                break;
        }
    }
}

}  // namespace vimble
