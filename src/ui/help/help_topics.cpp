/*
 * Holds the help texts in one constant table and finds a topic in it by its context number. The
 * help window looks a number up here, whether it came from F1 or from a "topic:N" link in another
 * body, and turns the title and body it gets back into a page. The numbers are therefore shared
 * three ways: by the table, by the links inside the bodies and by the kHelp constants set on
 * controls. Nothing is built or changed at run time, so the functions can be called at any moment
 * and in any order.
 */
#include "ui/help/help_topics.h"

#include <algorithm>
#include <array>

namespace vimble::ui {

namespace {

// The numbers are written out here and must agree with the kHelp constants by hand: the compiler
// does not notice when they drift apart. Entry 0 has to stay, since the help window falls back on
// it for a number without a topic and asserts that it is found. Its body links to every other
// topic, so a new entry needs a link there too. Neighbouring string pieces are joined as they
// stand, which is why a piece that breaks between words ends in a space. Titles and bodies are
// both inserted as HTML, so a literal "<" or "&" must be written as an entity.
constexpr std::array kTopics{
    HelpTopic{0, "Vimble help",
              "<p>Vimble grows three-dimensional trees from a few numbers and writes them as "
              "polygon models for a rendering program.</p>"
              "<p>A tree is a list of <b>levels</b>. Level 1 is the trunk; every further level "
              "describes the branches that grow on the branches of the level before it. Each level "
              "holds its numbers (diameter, length, children, leaves...) and its <b>profiles</b>: "
              "curves that say how a quantity changes along the branch.</p>"
              "<p>A typical session:</p><ol>"
              "<li>On the <b>Properties</b> page press <b>Add</b> two or three times.</li>"
              "<li>Select a level in the list and change its numbers and profiles.</li>"
              "<li>Press <b>Grow</b>; the tree appears in the view at the left.</li>"
              "<li>Turn and tilt the view with the scroll bars or the right-click menu.</li>"
              "<li>On the <b>File</b> page press <b>Plant...</b> to write the tree as a .cob "
              "model, and <b>Save</b> to keep the levels in a .dat file.</li></ol>"
              "<p>Topics:</p><ul>"
              "<li><a href=\"topic:1\">The main window</a></li>"
              "<li><a href=\"topic:16\">File commands</a> and <a href=\"topic:2\">Close</a></li>"
              "<li><a href=\"topic:6\">The level list, Add, Delete and Grow</a></li>"
              "<li>Level properties: <a href=\"topic:7\">Diameter</a>, "
              "<a href=\"topic:8\">Length</a>, <a href=\"topic:9\">Angle</a>, "
              "<a href=\"topic:10\">Direction</a>, <a href=\"topic:11\">Children</a>, "
              "<a href=\"topic:12\">Leaf</a>, <a href=\"topic:13\">Leaf angle, direction and "
              "number</a></li>"
              "<li><a href=\"topic:14\">The profile editor</a></li>"
              "<li><a href=\"topic:15\">The view: scroll bars and view menu</a></li></ul>"
              "<p>Press F1 on any control to read about it.</p>"},
    HelpTopic{1, "The main window",
              "<p>The left part of the window is the <b>view</b>: it shows the grown tree as "
              "black lines. The right part is the <b>control area</b> with two pages: "
              "<b>File</b> for reading, saving and planting, and <b>Properties</b> for building "
              "the tree.</p>"
              "<p>Drag the border in the bar at the bottom of the window (between "
              "<i>View</i> and <i>Control</i>) to make the view wider or narrower.</p>"
              "<p>Right-click the view for the view menu; use the two small scroll bars in its "
              "lower left corner to turn and tilt the tree (see "
              "<a href=\"topic:15\">the view</a>).</p>"
              "<p>Hints appear when the pointer rests on a control for a few seconds.</p>"
              "<p><a href=\"topic:0\">Contents</a></p>"},
    HelpTopic{2, "Close",
              "<p><b>Close</b> ends Vimble. The view settings (angles, zoom, the check marks of "
              "the view menu) and the editor settings are kept for the next run. The levels are "
              "<i>not</i> saved: use <a href=\"topic:16\">Save</a> first if you want to keep "
              "them.</p>"
              "<p>Closing the window by its close box does the same.</p>"},
    HelpTopic{6, "Levels: Add, Delete and Grow",
              "<p>The <b>level list</b> shows the levels of the tree: Branch1 is the trunk, "
              "Branch2 the branches on the trunk, Branch3 the twigs on those branches, and so "
              "on.</p><ul>"
              "<li><b>Add</b> appends a level. The first one gets default numbers; each later "
              "one starts as a copy of the last level.</li>"
              "<li>Click a level in the list to see and change its properties below.</li>"
              "<li><b>Delete</b> removes the selected level; the level above it is selected "
              "afterwards. Deleting the only level empties the list.</li>"
              "<li><b>Grow</b> grows a new tree from the levels and draws it in the view. Every "
              "Grow gives a different tree, because branches and noise are chosen at "
              "random.</li>"
              "<li><b>Auto grow</b>, above Grow, grows the tree again by itself after each "
              "change to a level (a field stored, a profile drawn, the leaf type or the user "
              "leaf), as long as the tree on screen is small enough to grow in a blink; a "
              "larger tree waits for Grow. It is off until you check it, and kept for the "
              "next run.</li></ul>"
              "<p>If the list is empty, Grow asks you to add a level first.</p>"},
    HelpTopic{7, "Diameter",
              "<p><b>Max diameter</b> (level 1) is the thickness of the trunk at its base, in "
              "model units. For the other levels the field reads <b>% of parent "
              "diameter</b>: the branch starts as thick as this percentage of its parent at the "
              "point where it grows.</p>"
              "<p><b>Diameter noise %</b> roughens the surface of the planted branches: the "
              "radius of their tubes varies at random by up to this many percent (a whole "
              "number). <b>Diameter cuts #</b> is the number of sides of a branch's tube in the "
              "planted model.</p>"
              "<p>The profile shows how the diameter changes from the base (left) to the tip "
              "(right) of the branch; click it to edit it in the "
              "<a href=\"topic:14\">profile editor</a>.</p>"
              "<p>Type a value and press Enter to store it; Esc puts the stored values "
              "back.</p>"},
    HelpTopic{8, "Length",
              "<p><b>Length</b> is the length of the branches of this level, in model units. "
              "<b>Length noise %</b> varies it at random by up to this many percent (a whole "
              "number). A branch is made of <b>Length cuts #</b> + 1 straight pieces of equal "
              "length (0 to 127).</p>"
              "<p>For levels above the trunk the profile says how long a branch is depending on "
              "where it starts on its parent (left: at the parent's base, right: at its "
              "tip).</p>"},
    HelpTopic{9, "Angle",
              "<p>The angle is how far a branch leans away from its parent.</p><ul>"
              "<li><b>Starting noise%, angle</b> and its profile give the angle at which a branch "
              "leaves its parent, depending on the position on the parent.</li>"
              "<li>The <b>Angle profile</b> bends the branch along its length, between the "
              "parent's angle and the starting angle.</li>"
              "<li><b>Angle noise %</b> and its profile add random bending along the "
              "branch.</li>"
              "<li><b>Use absolute angle</b> measures the angles from the vertical instead of "
              "from the parent branch's angle.</li></ul>"},
    HelpTopic{10, "Direction",
              "<p>The direction is where a branch points around its parent, like the hour on a "
              "clock face seen from above.</p><ul>"
              "<li><b>Starting dir.</b> gives the direction at which a branch leaves its parent, "
              "depending on its position on the parent.</li>"
              "<li><b>Dir. profile</b> turns the branch along its length.</li>"
              "<li><b>Dir. noise %</b> and its profile add random turning.</li>"
              "<li><b>Use absolute angle</b> measures the directions from direction 0 instead of "
              "from the parent branch's direction.</li></ul>"},
    HelpTopic{11, "Children",
              "<p><b>Child min.</b> and <b>Child max.</b> are the smallest and the largest "
              "number of branches of the next level that grow on one branch of this level; the "
              "number is chosen at random between them.</p>"
              "<p>The <b>Child distribution</b> profile says where on the branch children are "
              "likely to grow (left: at the base, right: at the tip).</p>"},
    HelpTopic{12, "Leaf",
              "<p><b>Size</b> is the size of the leaves on the branches of this level, and its "
              "profile how the size changes along the branch.</p>"
              "<p><b>Dist to branch</b> is how far the leaves sit from the branch, with its "
              "profile and <b>Dist. noise %</b> for random variation.</p>"
              "<p>For level 1 you also choose the <b>Leaf type</b>, the outline of every leaf "
              "of the tree. \"User Leaf\" is an outline you place yourself; \"Edit user leaf\" "
              "opens the leaf shape editor.</p>"},
    HelpTopic{13, "Leaf angle, direction and number",
              "<p>The <b>Angle</b> profile gives the angle of the leaves to their branch along "
              "the branch. The <b>Direction</b> profile says which way the leaves are likely to "
              "point: the middle of the profile is towards the earth, its sides towards the "
              "sky.</p>"
              "<p><b>Number</b> is about how many leaves grow on a branch as long as the level's "
              "Length, and its profile where on the branch they are likely to grow. A tree "
              "whose levels all have the number 0 is planted without leaves.</p>"
              "<p>The <b>Leaf type</b> box chooses the leaf outline of the whole tree (see "
              "<a href=\"topic:12\">Leaf</a>).</p>"},
    HelpTopic{14, "The profile editor",
              "<p>A profile is a curve of 100 values that says how a quantity changes along a "
              "branch or along its parent. The editor shows the curve large: draw it with the "
              "mouse (point by point or in lines), or generate it: a Gauss bell, a rising or "
              "falling line, or a constant. Quantize keeps only a few evenly spaced values; "
              "Average smooths the curve.</p>"
              "<p>The scale at the left and the caption below tell what the values mean for the "
              "profile you are editing.</p>"},
    HelpTopic{15, "The view: scroll bars and view menu",
              "<p>The horizontal scroll bar <b>turns</b> the tree about its trunk and the "
              "vertical one <b>tilts</b> it; each step is 18 degrees. Moving a scroll bar always "
              "redraws the tree.</p>"
              "<p>Right-click the view for the view menu:</p><ul>"
              "<li><b>User view</b> returns to the view stored with <b>set</b>.</li>"
              "<li><b>Perspective</b>, <b>Side view</b> and <b>Top view</b> choose a fixed "
              "view.</li>"
              "<li><b>Zoom...</b> asks for the zoom factor: pixels per model unit (10 at "
              "first). It must be greater than 0.</li>"
              "<li><b>Draw width</b> draws the branches as thick as they are; unchecked, every "
              "line is one pixel wide.</li>"
              "<li><b>Redraw</b> draws the tree again.</li>"
              "<li><b>Auto</b> redraws the tree whenever the window is repainted. Unchecked, the "
              "view shows a reminder instead until you choose Redraw - useful for very large "
              "trees.</li></ul>"},
    HelpTopic{16, "File commands",
              "<ul>"
              "<li><b>New</b> clears the levels and the grown tree and starts a new "
              "description.</li>"
              "<li><b>Get...</b> reads the levels from a property file (.dat). Select a level "
              "in the list afterwards to see its values.</li>"
              "<li><b>Save as...</b> writes the levels to a property file under a name you "
              "choose.</li>"
              "<li><b>Save</b> writes them under the name shown beside <i>File Name</i>; a new "
              "description asks for a name first.</li>"
              "<li><b>Plant...</b> writes the grown tree as a Caligari trueSpace object file "
              "(.cob): the branches as closed tubes and the leaves as flat polygons. Grow a "
              "tree first.</li></ul>"},
};

}  // namespace

// The result is a view of the table and not a copy. The table has static storage, so the span and
// the title and body pointers in it stay valid for the whole run, and the caller neither frees nor
// can change them. Topics come in table order, contents first. Use each topic's `context` field
// and not its position as its number: the entry at position 3 is topic 6.
std::span<const HelpTopic> helpTopics() {
    // The array takes its length from its initializer, and the span takes it from the array. An
    // added or removed topic therefore changes the size callers see with no count to update here.
    return kTopics;
}

// A null result is an ordinary answer and leaves the choice of a substitute to the caller; the
// help window then asks again for the contents. That differs from a control without any context:
// helpContextFor gives 0 for it, and 0 is a real entry, so the contents are found at the first
// try. The pointer leads into the constant table and stays valid for the whole run.
const HelpTopic* findHelpTopic(int context) {
    // The numbers have gaps, so the table is searched and not indexed by `context`. For 6 the
    // search passes 0, 1 and 2 and stops at the fourth entry; for 3, which no entry has, it runs
    // through the whole table to the end. The search does not rely on the entries being sorted,
    // but it stops at the first match: a second entry with the same number could never be shown.
    // With so few entries a plain scan on a key press or a click costs nothing noticeable.
    const auto it = std::find_if(kTopics.begin(), kTopics.end(),
                                 [context](const HelpTopic& t) { return t.context == context; });
    // The end iterator points at no entry and must not be dereferenced, so it is tested first.
    // `&*it` then turns the iterator into a plain pointer, since an array's iterator need not be
    // one.
    return it == kTopics.end() ? nullptr : &*it;
}

}  // namespace vimble::ui
