#pragma once
// The seven tabs of the property page as data: which rows a tab shows, the
// captions, which field of the level each edit box, thumbnail and check box
// edits, how a text is converted, and the order in which a tab is stored.
// The page has the same controls for every tab; this table is all that
// tells the tabs apart, so loading and storing work on any tab alike.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "edit/thumbnail.h"
#include "tree/level.h"

namespace vimble {

inline constexpr int kPropertyTabCount = 7;
// Rows with a caption, an edit box and a thumbnail; the fourth row holds the
// check box or the leaf type box.
inline constexpr int kPropertyRowCount = 3;

using RealField = double TLevel::*;
using Int8Field = int8_t TLevel::*;
using Int16Field = int16_t TLevel::*;
using ProfileField = TProfile TLevel::*;
using FlagField = bool TLevel::*;

// How an edit box's text becomes its field's value.
enum class Conversion {
    Real,        // a decimal real
    WholeReal,   // a whole number, stored into a real field
    WholeInt8,   // a whole number, -128..127
    WholeInt16,  // a whole number, -32768..32767
};

struct EditBinding {
    Conversion conversion = Conversion::Real;
    std::variant<RealField, Int8Field, Int16Field> field;
};

struct ThumbnailBinding {
    ProfileField profile = nullptr;
    // Top, middle and bottom of the editor's value scale, then its position
    // axis; "" where the table says "--".
    std::array<const char*, 4> captions{};
    // Level 1's length profile carries the user leaf and is never shown.
    bool hidden_on_level1 = false;
};

struct PropertyRow {
    const char* caption = "";
    // The caption when level 1 is selected, where it differs.
    const char* level1_caption = nullptr;
    std::optional<EditBinding> edit;
    std::optional<ThumbnailBinding> thumbnail;
};

// One control of a tab, as the storing order names it.
enum class StoreStep { Edit1, Edit2, Edit3, Thumb1, Thumb2, Thumb3, CheckBox, LeafType };

struct PropertyTab {
    const char* caption = "";
    int help_context = 0;
    std::array<PropertyRow, kPropertyRowCount> rows;
    // The field of the "Use absolute angle" box, on the Angle and Direction tabs.
    FlagField check_box = nullptr;
    // The leaf type box, shown for level 1 only.
    bool leaf_type = false;
    std::vector<StoreStep> store_order;
};

// The tabs in tab set order, 0..6.
const std::array<PropertyTab, kPropertyTabCount>& propertyTabs();

// The caption of row `row` (0..2) with level 1 selected or another level.
const char* rowCaption(const PropertyTab& tab, int row, bool level1);
// Whether row `row`'s thumbnail is on show for that level.
bool thumbnailShown(const PropertyTab& tab, int row, bool level1);

// What the controls of the page hold. Only the controls a tab uses carry
// meaning for it; the others keep whatever they held.
struct TabValues {
    std::array<std::string, kPropertyRowCount> edits;
    std::array<ThumbnailValues, kPropertyRowCount> thumbnails{};
    bool checked = false;
    // The leaf type box's selected index; -1 when nothing is selected.
    int leaf_type = -1;
};

// The index of the leaf type box that shows `leaf_type`, or -1 when the
// value names no leaf shape.
int leafTypeIndex(int leaf_type);

// Fills the controls that `tab` uses from `level`: reals in the general
// format, whole numbers in decimal, the profiles' 100 cells (not the sum).
void loadTab(const PropertyTab& tab, const TLevel& level, TabValues& values);

// Stores the controls of `tab` into `level` in the tab's order, each field as
// soon as it is converted. A text that does not convert or a number that
// does not fit throws Error; the fields stored before it keep their new
// values, that one and the later ones their old values. A leaf type box with
// no leaf shape selected (nothing, or the "Edit user leaf" command) leaves
// LeafType as it is.
void storeTab(const PropertyTab& tab, const TabValues& values, TLevel& level);

// The conversions of the edit boxes, for one text.
double realFieldValue(std::string_view text);
double wholeRealFieldValue(std::string_view text);

}  // namespace vimble
