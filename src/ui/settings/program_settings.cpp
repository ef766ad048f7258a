#include "ui/settings/program_settings.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <numbers>
#include <optional>
#include <string_view>
#include <system_error>

#include "export/lod/lod_levels.h"
#include "tree/error.h"
#include "tree/numeric.h"
#include "ui/settings/ini_file.h"

namespace vimble {

namespace {

constexpr int kScrollLimit = 10;

// An integer key whose value does not fit its field gives the default, like
// a value that is not a number: a hand-edited file must not set a field to a
// wrapped-around value.
template <class T>
T readField(const IniFile& ini, std::string_view section, std::string_view key, T fallback,
            int64_t lo = std::numeric_limits<T>::min(),
            int64_t hi = std::numeric_limits<T>::max()) {
    const int64_t v = ini.readInteger(section, key, fallback);
    return v < lo || v > hi ? fallback : static_cast<T>(v);
}

// A real key read as text; a text that is not a number gives the default.
std::optional<long double> readReal(const IniFile& ini, std::string_view section,
                                    std::string_view key) {
    const std::optional<std::string> text = ini.find(section, key);
    if (!text)
        return std::nullopt;
    try {
        return parseReal(*text);
    } catch (const Error&) {
        // Not a number: the default stands.
        return std::nullopt;
    }
}

double readDouble(const IniFile& ini, std::string_view section, std::string_view key,
                  double fallback) {
    const std::optional<long double> v = readReal(ini, section, key);
    if (!v)
        return fallback;
    const double d = static_cast<double>(*v);
    return std::isfinite(d) ? d : fallback;
}

// A value held as a 6-byte real; one too large for that format gives the
// default as well.
long double readReal48(const IniFile& ini, std::string_view section, std::string_view key,
                       long double fallback) {
    const std::optional<long double> v = readReal(ini, section, key);
    if (!v)
        return fallback;
    try {
        return roundToReal48(*v);
    } catch (const Error&) {
        // Beyond the 6-byte range: the default stands.
        return fallback;
    }
}

// A file name the format carries unchanged: one line, no blanks at its ends
// (which a read trims).
bool storableFileName(const std::string& name) {
    return !name.empty() && name.find_first_of("\r\n") == std::string::npos &&
           name.front() != ' ' && name.back() != ' ' && name.front() != '\t' && name.back() != '\t';
}

WindowSettings readWindow(const IniFile& ini) {
    constexpr int64_t kFar = 1 << 20;  // no screen is larger
    WindowSettings w;
    const bool stored = ini.find("Window", "Left") && ini.find("Window", "Top") &&
                        ini.find("Window", "Width") && ini.find("Window", "Height");
    w.Left = readField<int32_t>(ini, "Window", "Left", 0, -kFar, kFar);
    w.Top = readField<int32_t>(ini, "Window", "Top", 0, -kFar, kFar);
    w.Width = readField<int32_t>(ini, "Window", "Width", 0, 1, kFar);
    w.Height = readField<int32_t>(ini, "Window", "Height", 0, 1, kFar);
    w.placed = stored && w.Width > 0 && w.Height > 0;
    if (!w.placed)
        w = WindowSettings{};
    else
        w.Maximized = ini.readBool("Window", "Maximized", false);
    w.ControlWidth = readField<int32_t>(ini, "Window", "ControlWidth", 0, 0, kFar);
    for (std::size_t i = 1; i <= kRecentFileLimit; ++i) {
        const std::optional<std::string> name = ini.find("Window", "File" + std::to_string(i));
        if (name && storableFileName(*name))
            w.files.push_back(*name);
    }
    return w;
}

void writeWindow(IniFile& ini, const WindowSettings& w) {
    if (w.placed) {
        ini.writeInteger("Window", "Left", w.Left);
        ini.writeInteger("Window", "Top", w.Top);
        ini.writeInteger("Window", "Width", w.Width);
        ini.writeInteger("Window", "Height", w.Height);
        ini.writeBool("Window", "Maximized", w.Maximized);
    }
    if (w.ControlWidth > 0)
        ini.writeInteger("Window", "ControlWidth", w.ControlWidth);
    std::size_t n = 0;
    for (const std::string& name : w.files) {
        if (n == kRecentFileLimit)
            break;
        if (storableFileName(name))
            ini.writeString("Window", "File" + std::to_string(++n), name);
    }
}

constexpr const char* kCardValue = "card";
constexpr const char* kOutlineValue = "outline";

// The value in any case, as the file's keys are; anything else, the default.
PlantSettings readPlant(const IniFile& ini) {
    PlantSettings p;
    std::string value = ini.readString("Plant", "LeafForm", kOutlineValue);
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (value == kCardValue)
        p.leaves = LeafForm::kCard;
    p.levels_of_detail =
        readField<int>(ini, "Plant", "LevelsOfDetail", p.levels_of_detail, 1, kMaxLevelsOfDetail);
    p.impostor = ini.readBool("Plant", "Impostor", p.impostor);
    p.compress = ini.readBool("Plant", "Compress", p.compress);
    return p;
}

void writePlant(IniFile& ini, const PlantSettings& p) {
    // A file that never chose anything but the defaults stays as it always
    // was.
    if (p.leaves != LeafForm::kOutline)
        ini.writeString("Plant", "LeafForm", kCardValue);
    if (p.levels_of_detail != 1)
        ini.writeInteger("Plant", "LevelsOfDetail", p.levels_of_detail);
    if (p.impostor)
        ini.writeBool("Plant", "Impostor", true);
    if (p.compress)
        ini.writeBool("Plant", "Compress", true);
}

PropertiesSettings readProperties(const IniFile& ini) {
    PropertiesSettings p;
    p.AutoGrow = ini.readBool("Properties", "AutoGrow", p.AutoGrow);
    return p;
}

void writeProperties(IniFile& ini, const PropertiesSettings& p) {
    // As with the leaf form: a file that never turned it on stays as it was.
    if (p.AutoGrow)
        ini.writeBool("Properties", "AutoGrow", true);
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return ".";
}

}  // namespace

std::string settingsFilePath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and is ignored, as the
    // convention says.
    const std::string folder =
        config && config[0] == '/' ? std::string(config) : homeFolder() + "/.config";
    return folder + "/" + kSettingsFileName;
}

const std::vector<IniSectionKeys>& ownedSettingsKeys() {
    static const std::vector<IniSectionKeys> owned = [] {
        std::vector<IniSectionKeys> keys{
            {"Font", {"Name", "Size", "Bold"}},
            {"Slider", {"Deviation", "Quants", "Average", "Constant", "PointDraw"}},
            {"LeafSet", {"GrdInterval", "GrdVisble", "SnapTo"}},
            {"View",
             {"CurZradians", "CurXYradians", "UsrZradians", "UsrXYradians", "Zoom", "AutoRedraw",
              "DrawWidth"}},
            {"Window", {"Left", "Top", "Width", "Height", "Maximized", "ControlWidth"}},
            {"Plant", {"LeafForm", "LevelsOfDetail", "Impostor", "Compress"}},
            {"Properties", {"AutoGrow"}},
        };
        for (std::size_t i = 1; i <= kRecentFileLimit; ++i)
            keys[4].keys.push_back("File" + std::to_string(i));
        return keys;
    }();
    return owned;
}

ProgramSettings readSettings(const std::string& path) {
    return settingsOf(IniFile::load(path));
}

ProgramSettings settingsOf(const IniFile& ini) {
    const ProgramSettings defaults;
    ProgramSettings s;

    s.font.Name = ini.readString("Font", "Name", defaults.font.Name);
    s.font.Size = readField<int16_t>(ini, "Font", "Size", static_cast<int16_t>(defaults.font.Size));
    s.font.Bold = ini.readBool("Font", "Bold", defaults.font.Bold);

    const GeneratorSettings& g = defaults.generators;
    s.generators.Deviation = readReal48(ini, "Slider", "Deviation", g.Deviation);
    s.generators.Quants = readField<int16_t>(ini, "Slider", "Quants", g.Quants);
    s.generators.Average = readField<int16_t>(ini, "Slider", "Average", g.Average);
    s.generators.Constant = readField<uint8_t>(ini, "Slider", "Constant", g.Constant);
    s.PointDraw = ini.readBool("Slider", "PointDraw", defaults.PointDraw);

    const LeafGridSettings& grid = defaults.leafGrid;
    s.leafGrid.GrdInterval = readField<int16_t>(ini, "LeafSet", "GrdInterval", grid.GrdInterval);
    s.leafGrid.GrdVisble = ini.readBool("LeafSet", "GrdVisble", grid.GrdVisble);
    s.leafGrid.SnapTo = ini.readBool("LeafSet", "SnapTo", grid.SnapTo);

    const ViewState& v = defaults.view;
    s.view.CurZradians = readDouble(ini, "View", "CurZradians", v.CurZradians);
    s.view.CurXYradians = readDouble(ini, "View", "CurXYradians", v.CurXYradians);
    s.view.UsrZradians = readDouble(ini, "View", "UsrZradians", v.UsrZradians);
    s.view.UsrXYradians = readDouble(ini, "View", "UsrXYradians", v.UsrXYradians);
    s.view.Zoom = readReal48(ini, "View", "Zoom", v.Zoom);
    s.view.AutoRedraw = ini.readBool("View", "AutoRedraw", v.AutoRedraw);
    s.view.DrawWidth = ini.readBool("View", "DrawWidth", v.DrawWidth);
    s.window = readWindow(ini);
    s.plant = readPlant(ini);
    s.properties = readProperties(ini);
    return s;
}

void writeSettings(const std::string& path, const ProgramSettings& s) {
    writeSettings(path, s, IniFile());
}

void writeSettings(const std::string& path, const ProgramSettings& s, const IniFile& read_before) {
    IniFile ini;
    ini.writeString("Font", "Name", s.font.Name);
    ini.writeInteger("Font", "Size", s.font.Size);
    ini.writeBool("Font", "Bold", s.font.Bold);

    // The 6-byte reals are written with the fewest digits that read back to
    // the same value (0.3 rather than the 0.300000000000182 it holds).
    ini.writeString("Slider", "Deviation", formatReal48(s.generators.Deviation));
    ini.writeInteger("Slider", "Quants", s.generators.Quants);
    ini.writeInteger("Slider", "Average", s.generators.Average);
    ini.writeInteger("Slider", "Constant", s.generators.Constant);
    ini.writeBool("Slider", "PointDraw", s.PointDraw);

    ini.writeInteger("LeafSet", "GrdInterval", s.leafGrid.GrdInterval);
    ini.writeBool("LeafSet", "GrdVisble", s.leafGrid.GrdVisble);
    ini.writeBool("LeafSet", "SnapTo", s.leafGrid.SnapTo);

    ini.writeString("View", "CurZradians", formatGeneral(s.view.CurZradians));
    ini.writeString("View", "CurXYradians", formatGeneral(s.view.CurXYradians));
    ini.writeString("View", "UsrZradians", formatGeneral(s.view.UsrZradians));
    ini.writeString("View", "UsrXYradians", formatGeneral(s.view.UsrXYradians));
    ini.writeString("View", "Zoom", formatReal48(s.view.Zoom));
    ini.writeBool("View", "AutoRedraw", s.view.AutoRedraw);
    ini.writeBool("View", "DrawWidth", s.view.DrawWidth);
    writeWindow(ini, s.window);
    writePlant(ini, s.plant);
    writeProperties(ini, s.properties);
    ini.keepUnowned(read_before, ownedSettingsKeys());

    // The settings folder may not exist yet on a fresh account. If it cannot
    // be made, the write below fails and reports the file.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
    }
    ini.save(path);
}

int scrollPositionOf(double angle) {
    assert(!std::isnan(angle));
    const long double steps = 10.0L * angle / std::numbers::pi_v<long double>;
    // Clamp before rounding: the scroll bar holds -10..10 whatever the angle.
    const long double clamped = std::clamp<long double>(steps, -kScrollLimit, kScrollLimit);
    return static_cast<int>(roundToInt64(clamped));
}

double angleOfScrollPosition(int position) {
    return static_cast<double>(position * std::numbers::pi_v<long double> / 10);
}

}  // namespace vimble
