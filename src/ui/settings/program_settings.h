#pragma once
// Every value kept in "Vimble.Ini" between runs, with its default, and the
// mapping to and from the file's sections and keys. Standard C++ only; the
// main window applies the values to its font, view and editors.

#include <cstdint>
#include <string>
#include <vector>

#include "export/plant_options.h"
#include "tree/profile.h"
#include "view/view_state.h"

namespace vimble {

struct FontSettings {
    std::string Name = "MS Sans Serif";
    int Size = 10;  // points
    bool Bold = false;
};

struct LeafGridSettings {
    int16_t GrdInterval = 10;
    bool GrdVisble = false;
    bool SnapTo = false;
};

// The main window between runs, section "Window": its place and size on
// the screen, the width of the control area (the header's border), and the
// last files read or saved, newest first.
struct WindowSettings {
    bool placed = false;  // Left, Top, Width and Height were stored
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Maximized = false;
    int ControlWidth = 0;  // 0: as designed
    std::vector<std::string> files;
};

inline constexpr std::size_t kRecentFileLimit = 8;

// What was last chosen in the Plant dialog, section "Plant": how the leaves
// are made ("LeafForm=card"), how many levels of detail a glb or OBJ model
// holds ("LevelsOfDetail=3", 1 to kMaxLevelsOfDetail), whether an impostor
// follows them ("Impostor=1") and whether a glb file is compressed
// ("Compress=1"). A key at its default (outline, 1, off, off) is not
// written.
struct PlantSettings {
    LeafForm leaves = LeafForm::kOutline;
    int levels_of_detail = 1;
    bool impostor = false;
    bool compress = false;
    friend bool operator==(const PlantSettings&, const PlantSettings&) = default;
};

// The Properties page beyond its design, section "Properties": whether the
// tree grows again by itself after each change ("AutoGrow=1"; off, the
// default, is not written).
struct PropertiesSettings {
    bool AutoGrow = false;
};

struct ProgramSettings {
    FontSettings font;
    GeneratorSettings generators;  // section "Slider"
    bool PointDraw = true;
    LeafGridSettings leafGrid;  // section "LeafSet"
    ViewState view;             // section "View", angles as stored
    // Sections "Window", "Plant" and "Properties", each written only when it
    // holds something, after the others.
    WindowSettings window;
    PlantSettings plant;
    PropertiesSettings properties;
};

inline constexpr const char* kSettingsFileName = "Vimble.Ini";

// $XDG_CONFIG_HOME/Vimble.Ini, else ~/.config/Vimble.Ini.
std::string settingsFilePath();

class IniFile;
struct IniSectionKeys;

// Reads all 18 keys (missing or unreadable values give the defaults), and
// the sections "Window", "Plant" and "Properties".
ProgramSettings readSettings(const std::string& path);
ProgramSettings settingsOf(const IniFile& ini);
// Writes all 18 keys in their order, then "Window", "Plant" and
// "Properties", safely; a
// failure throws Error("Unable to write to <path>: <reason>") and leaves any
// old file as it was. With the file as it was read before, everything in it
// that is not one of these keys is written back as it was (the file is
// shared with whoever puts things in it); without, only these keys are.
void writeSettings(const std::string& path, const ProgramSettings& settings);
void writeSettings(const std::string& path, const ProgramSettings& settings,
                   const IniFile& read_before);
// Every section and key the two above read and write, in the file's order.
const std::vector<IniSectionKeys>& ownedSettingsKeys();

// Scroll-bar position of an angle: round(10 * angle / pi), halves to even,
// clamped to -10..10.
int scrollPositionOf(double angle);
// The angle a scroll-bar position stands for: position * pi / 10.
double angleOfScrollPosition(int position);

}  // namespace vimble
