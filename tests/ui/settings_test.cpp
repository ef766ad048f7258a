/*
 * Pins down how the settings file is read and written: which text gives which value, when a
 * default stands in, and the exact bytes that come out. The fixture gives a test its own temporary
 * folder; text goes in through readText(), and writeSettings() produces a file that is compared or
 * read again. Writes are made to fail by a blocked path, folder permissions and a file size limit,
 * and must then name the file and leave the old contents alone. The tests of scroll positions, of
 * the configuration folder and of IniFile itself work without that folder.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "tree/error.h"
#include "tree/numeric.h"
#include "tree/safe_file.h"
#include "ui/settings/ini_file.h"
#include "ui/settings/program_settings.h"

namespace vimble {
namespace {

namespace fs = std::filesystem;

// Every key with its default, as the program writes a file it never read.
constexpr const char* kDefaultFile =
    "[Font]\n"
    "Name=MS Sans Serif\n"
    "Size=10\n"
    "Bold=0\n"
    "\n"
    "[Slider]\n"
    "Deviation=0.3\n"
    "Quants=10\n"
    "Average=10\n"
    "Constant=100\n"
    "PointDraw=1\n"
    "\n"
    "[LeafSet]\n"
    "GrdInterval=10\n"
    "GrdVisble=0\n"
    "SnapTo=0\n"
    "\n"
    "[View]\n"
    "CurZradians=0\n"
    "CurXYradians=0\n"
    "UsrZradians=0\n"
    "UsrXYradians=0\n"
    "Zoom=10\n"
    "AutoRedraw=1\n"
    "DrawWidth=1\n";

// Keeps the files of a test in a new folder, which is removed afterwards. Nothing in it is shared
// between tests, so a test may break permissions or leave odd files there.
class SettingsFile : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vimble-settings-XXXXXX").string();
        // The call fills in the XXXXXX inside the string, which is why dir_ is set only after it.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // ReadOnlyFolderKeepsTheOldFile takes the write permission away, and without it
        // remove_all() could not empty the folder.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }

    std::string path(const std::string& name = kSettingsFileName) const {
        return (dir_ / name).string();
    }
    std::string write(const std::string& text, const std::string& name = kSettingsFileName) {
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }
    // Replaces the settings file on each call, so the cases of a table can follow one another
    // without seeing the text of the case before.
    ProgramSettings readText(const std::string& text) { return readSettings(write(text)); }

    fs::path dir_;
};

// The expected values are written out and not taken from ProgramSettings, so a changed default is
// noticed here.
void expectDefaults(const ProgramSettings& s) {
    const ProgramSettings d;
    EXPECT_EQ(s.font.Name, "MS Sans Serif");
    EXPECT_EQ(s.font.Size, 10);
    EXPECT_FALSE(s.font.Bold);
    // 0.3 has no exact binary form, so the value rounded to the 6-byte format differs from 0.3L
    // and has to be compared with a number rounded the same way.
    EXPECT_EQ(s.generators.Deviation, roundToReal48(0.3L));
    EXPECT_EQ(s.generators.Quants, 10);
    EXPECT_EQ(s.generators.Average, 10);
    EXPECT_EQ(s.generators.Constant, 100);
    EXPECT_TRUE(s.PointDraw);
    EXPECT_EQ(s.leafGrid.GrdInterval, 10);
    EXPECT_FALSE(s.leafGrid.GrdVisble);
    EXPECT_FALSE(s.leafGrid.SnapTo);
    EXPECT_EQ(s.view.CurZradians, 0);
    EXPECT_EQ(s.view.CurXYradians, 0);
    EXPECT_EQ(s.view.UsrZradians, 0);
    EXPECT_EQ(s.view.UsrXYradians, 0);
    EXPECT_EQ(s.view.Zoom, 10);
    EXPECT_TRUE(s.view.AutoRedraw);
    EXPECT_TRUE(s.view.DrawWidth);
}

TEST_F(SettingsFile, NoFileGivesTheDefaultsAndWritesEveryKey) {
    // A file that does not exist is no error for reading.
    const ProgramSettings s = readSettings(path());
    expectDefaults(s);
    writeSettings(path(), s);
    EXPECT_EQ(readWholeFile(path()), kDefaultFile);
}

TEST_F(SettingsFile, EmptyOrGarbledFileGivesTheDefaults) {
    expectDefaults(readText(""));
    // Each line fails for its own reason: Name stands before any section, "[Font" lacks its
    // bracket and so does not make Size=12 a font size, and the Zoom=3 belongs to [Other].
    expectDefaults(readText("Name=Courier\n[Font\nSize=12\nno equals sign\n[Other]\nZoom=3\n"));
}

TEST_F(SettingsFile, WrittenValuesReadBack) {
    // Sets values that differ from the defaults, so a key that was not written or not read back
    // would show as its default.
    ProgramSettings s;
    s.font = {"DejaVu Sans", 14, true};
    s.generators.Deviation = roundToReal48(0.15L);
    s.generators.Quants = -3;
    // The largest value Average takes; 32768 is refused in ValuesAsTheyAreRead. The 255 below is
    // likewise the top of the range for Constant.
    s.generators.Average = 32767;
    s.generators.Constant = 255;
    s.PointDraw = false;
    s.leafGrid = {25, true, true};
    // Three steps of pi/10 to the negative side, -0.942477796076938 in the file's 15 digits.
    s.view.CurZradians = angleOfScrollPosition(-3);
    s.view.CurXYradians = 0.1;
    s.view.UsrZradians = -2.5;
    s.view.UsrXYradians = std::numbers::pi / 2;
    s.view.Zoom = roundToReal48(2.5L);
    s.view.AutoRedraw = false;
    s.view.DrawWidth = false;
    writeSettings(path(), s);

    const std::string text = readWholeFile(path());
    EXPECT_NE(text.find("Deviation=0.15\n"), std::string::npos) << text;
    EXPECT_NE(text.find("CurZradians=-0.942477796076938\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Zoom=2.5\n"), std::string::npos) << text;

    const ProgramSettings r = readSettings(path());
    EXPECT_EQ(r.font.Name, s.font.Name);
    EXPECT_EQ(r.font.Size, 14);
    EXPECT_TRUE(r.font.Bold);
    EXPECT_EQ(r.generators.Deviation, s.generators.Deviation);
    EXPECT_EQ(r.generators.Quants, -3);
    EXPECT_EQ(r.generators.Average, 32767);
    EXPECT_EQ(r.generators.Constant, 255);
    EXPECT_FALSE(r.PointDraw);
    EXPECT_EQ(r.leafGrid.GrdInterval, 25);
    EXPECT_TRUE(r.leafGrid.GrdVisble);
    EXPECT_TRUE(r.leafGrid.SnapTo);
    // Angles go through 15 digits, so they come back to within that.
    EXPECT_NEAR(r.view.CurZradians, s.view.CurZradians, 1e-14);
    // 0.1 and -2.5 need few digits, so unlike the multiples of pi they come back exactly.
    EXPECT_EQ(r.view.CurXYradians, 0.1);
    EXPECT_EQ(r.view.UsrZradians, -2.5);
    EXPECT_NEAR(r.view.UsrXYradians, s.view.UsrXYradians, 1e-14);
    EXPECT_EQ(r.view.Zoom, 2.5);
    EXPECT_FALSE(r.view.AutoRedraw);
    EXPECT_FALSE(r.view.DrawWidth);
}

TEST_F(SettingsFile, ValuesAsTheyAreRead) {
    // Longer than the 255 characters a name may have, so the case below can see the cut.
    const std::string long_name(300, 'n');
    // A number has to be valid as a whole and in range, or the default stays: "12pt" gives 10 and
    // not 12, and "2,5" is no zoom. Hexadecimal works, 0x0C being 12. A flag is true for any
    // number but 0, so 2 and -1 switch Bold on, while "yes" is no number. An angle of 100 is taken
    // as it is; limiting it is left to scrollPositionOf().
    const struct {
        std::string text;
        std::function<bool(const ProgramSettings&)> holds;
    } cases[] = {
        {"[Font]\nSize=0x0C\n", [](auto& s) { return s.font.Size == 12; }},
        {"[Font]\nSize=0X1f\n", [](auto& s) { return s.font.Size == 31; }},
        {"[Font]\nSize=12pt\n", [](auto& s) { return s.font.Size == 10; }},
        {"[Font]\nSize=0x\n", [](auto& s) { return s.font.Size == 10; }},
        {"[Font]\nSize=70000\n", [](auto& s) { return s.font.Size == 10; }},
        {"[Font]\nBold=yes\n", [](auto& s) { return !s.font.Bold; }},
        {"[Font]\nBold=2\n", [](auto& s) { return s.font.Bold; }},
        {"[Font]\nBold=-1\n", [](auto& s) { return s.font.Bold; }},
        {"[Font]\nName=" + long_name + "\n",
         [&](auto& s) { return s.font.Name == long_name.substr(0, 255); }},
        {"[view]\nzoom=2.5\n", [](auto& s) { return s.view.Zoom == 2.5; }},
        {"[VIEW]\nAUTOREDRAW=0\n", [](auto& s) { return !s.view.AutoRedraw; }},
        {"[View]\r\nZoom = 4 \r\nDrawWidth=0\r\n",
         [](auto& s) { return s.view.Zoom == 4 && !s.view.DrawWidth; }},
        {"[View]\nZoom=0.1\n", [](auto& s) { return s.view.Zoom == roundToReal48(0.1L); }},
        {"[View]\nZoom=abc\n", [](auto& s) { return s.view.Zoom == 10; }},
        {"[View]\nZoom=1e40\n", [](auto& s) { return s.view.Zoom == 10; }},
        {"[View]\nZoom=2,5\n", [](auto& s) { return s.view.Zoom == 10; }},
        {"[View]\nCurZradians=nan\n", [](auto& s) { return s.view.CurZradians == 0; }},
        {"[View]\nCurZradians=1e999\n", [](auto& s) { return s.view.CurZradians == 0; }},
        {"[View]\nCurXYradians=100\n", [](auto& s) { return s.view.CurXYradians == 100; }},
        {"[Slider]\nConstant=256\n", [](auto& s) { return s.generators.Constant == 100; }},
        {"[Slider]\nConstant=-1\n", [](auto& s) { return s.generators.Constant == 100; }},
        {"[Slider]\nQuants=-32768\n", [](auto& s) { return s.generators.Quants == -32768; }},
        {"[Slider]\nAverage=32768\n", [](auto& s) { return s.generators.Average == 10; }},
        {"[Slider]\nDeviation=\n",
         [](auto& s) { return s.generators.Deviation == roundToReal48(0.3L); }},
        // Editors that begin a file with a byte order mark still give a section.
        {"\xEF\xBB\xBF[Font]\nSize=12\n", [](auto& s) { return s.font.Size == 12; }},
        {"\n\xEF\xBB\xBF[Font]\nSize=12\n", [](auto& s) { return s.font.Size == 12; }},
        // The first entry of a name counts.
        {"[LeafSet]\nGrdInterval=5\ngrdinterval=6\n",
         [](auto& s) { return s.leafGrid.GrdInterval == 5; }},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(c.holds(readText(c.text))) << c.text;
}

TEST(ScrollPosition, AnglesToPositionsAndBack) {
    // A position is a step of pi/10, about 0.314. 0.1 is 0.32 of a step and goes to 0; 0.2 is 0.64
    // of a step and goes to 1.
    EXPECT_EQ(scrollPositionOf(0.1), 0);
    EXPECT_EQ(scrollPositionOf(0.2), 1);
    EXPECT_EQ(scrollPositionOf(-0.2), -1);
    EXPECT_EQ(scrollPositionOf(100), 10);
    // Positions end at -10 and 10. So large an angle has to be limited before it becomes an int,
    // since converting a value out of range is undefined.
    EXPECT_EQ(scrollPositionOf(-1e300), -10);
    // This is -2.5 steps, halfway between two positions, and the expected result is -2, not -3.
    EXPECT_EQ(scrollPositionOf(-std::numbers::pi / 4), -2);
    EXPECT_EQ(formatGeneral(angleOfScrollPosition(1)), "0.314159265358979");
    EXPECT_EQ(angleOfScrollPosition(10), std::numbers::pi);
    EXPECT_EQ(angleOfScrollPosition(0), 0);
    // Every position the bar can take has to survive the way to an angle and back, or the bar
    // would shift without being touched.
    for (int p = -10; p <= 10; ++p)
        EXPECT_EQ(scrollPositionOf(angleOfScrollPosition(p)), p);
}

// Returns the message of a failed write, or an empty string when it went through. Other exceptions
// than Error are not caught and fail the test.
std::string writeError(const std::string& path, const ProgramSettings& s = {}) {
    try {
        writeSettings(path, s);
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

// A failed write names the file once and says why, in the system's words.
void expectWriteFailure(const std::string& message, const std::string& path,
                        const std::string& reason) {
    EXPECT_TRUE(message.starts_with("Unable to write to " + path + ": ")) << message;
    EXPECT_NE(message.find(reason), std::string::npos) << message;
    // The first and the last place of the path are the same, so it occurs once. The check above
    // has already made sure that it occurs at all.
    EXPECT_EQ(message.find(path), message.rfind(path)) << message;
}

// Reading, writing and reading again gives what the first read gave: a
// value must not change between runs of the program.
TEST_F(SettingsFile, HandEditedValuesAreStableAcrossWriteAndRead) {
    // The cut after 255 characters falls right behind the blank. A blank at the end of a value
    // would be lost at the next reading, so it must already be dropped at the first, which leaves
    // 254 characters.
    const std::string name_with_blank = std::string(254, 'n') + " tail";
    // The condition of each case is checked after the first reading and again after the second.
    // The limit of 255 counts characters: 300 times the two-byte é is cut to 510 bytes, while
    // stray continuation bytes count one by one.
    const struct {
        const char* label;
        std::string text;
        std::function<bool(const ProgramSettings&)> holds;
    } cases[] = {
        {"lone carriage return ends the line", "[Font]\nName=Arial\rSize=12\n",
         [](auto& s) { return s.font.Name == "Arial" && s.font.Size == 12; }},
        {"carriage return at the end of the file", "[Font]\nName=Arial\r",
         [](auto& s) { return s.font.Name == "Arial"; }},
        {"cut in front of a blank", "[Font]\nName=" + name_with_blank + "\n",
         [](auto& s) { return s.font.Name == std::string(254, 'n'); }},
        {"continuation bytes count as characters",
         "[Font]\nName=" + std::string(100000, '\x80') + "\n",
         [](auto& s) { return s.font.Name == std::string(255, '\x80'); }},
        {"whole characters count once",
         "[Font]\nName=" +
             [] {
                 std::string s;
                 for (int i = 0; i < 300; ++i)
                     s += "\xC3\xA9";  // é
                 return s;
             }() +
             "\n",
         [](auto& s) { return s.font.Name.size() == 2 * 255; }},
        {"zoom near the top of the 6-byte range", "[View]\nZoom=1.6e38\n",
         [](auto& s) { return s.view.Zoom == roundToReal48(1.6e38L); }},
        {"the largest zoom", "[View]\nZoom=1.701411834603E38\n",
         [](auto& s) { return s.view.Zoom == kReal48Max; }},
        {"zoom beyond the range", "[View]\nZoom=1.8E38\n",
         [](auto& s) { return s.view.Zoom == 10; }},
        {"deviation near the top", "[Slider]\nDeviation=-1.5E38\n",
         [](auto& s) { return s.generators.Deviation == roundToReal48(-1.5e38L); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const ProgramSettings first = readText(c.text);
        EXPECT_TRUE(c.holds(first));
        // Goes over the file the case was read from, so the second reading sees nothing but the
        // program's own output.
        ASSERT_EQ(writeError(path(), first), "");
        const std::string written = readWholeFile(path());
        // A carriage return ends a line when read, so one written inside a value would cut that
        // value at the next start.
        EXPECT_EQ(written.find('\r'), std::string::npos);
        const ProgramSettings second = readSettings(path());
        EXPECT_TRUE(c.holds(second)) << written;
        // Compared directly as well, since the condition of a case looks only at the fields that
        // case is about.
        EXPECT_EQ(second.font.Name, first.font.Name);
        EXPECT_EQ(second.view.Zoom, first.view.Zoom);
        EXPECT_EQ(second.generators.Deviation, first.generators.Deviation);
    }
}

TEST_F(SettingsFile, OnlyTheFirstMebibyteOfAHugeFileIsRead) {
    // Whole lines within the first MiB count; the line cut there and all
    // after it do not.
    std::string text = "[View]\nZoom=4\n;" + std::string(IniFile::kMaxFileBytes - 20, 'x') + "\n";
    // The text before this is 15 + (limit - 20) + 1 bytes long, which is the limit less 4, so just
    // "Draw" still fits.
    text += "DrawWidth=0\n";  // crosses the limit
    text += "AutoRedraw=0\n" + std::string(5 << 20, ' ');
    const ProgramSettings s = readText(text);
    EXPECT_EQ(s.view.Zoom, 4);
    // Both flags are true by default and 0 in the text, so true means that neither line was used.
    EXPECT_TRUE(s.view.DrawWidth);
    EXPECT_TRUE(s.view.AutoRedraw);
}

TEST_F(SettingsFile, MakesTheSettingsFolder) {
    // Neither of the two folders exists yet, so more than one level has to be made.
    const std::string target = path("config/deeper/Vimble.Ini");
    writeSettings(target, {});
    EXPECT_EQ(readWholeFile(target), kDefaultFile);
}

TEST_F(SettingsFile, FolderThatIsAFileCannotBeWritten) {
    write("not a folder", "plain");
    // Uses a plain file as if it were a folder, which the system refuses whoever runs the test.
    const std::string target = path("plain/Vimble.Ini");
    expectWriteFailure(writeError(target), target, "Not a directory");
    EXPECT_EQ(readWholeFile(path("plain")), "not a folder");
}

TEST_F(SettingsFile, ReadOnlyFolderKeepsTheOldFile) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";
    const std::string old_file = write("[View]\nZoom=3\n");
    // The old file itself stays writable. The write fails because it has to create a new file in
    // the folder, and that is also why the old contents cannot be damaged halfway.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    expectWriteFailure(writeError(old_file), old_file, "Permission denied");
    EXPECT_EQ(readWholeFile(old_file), "[View]\nZoom=3\n");
}

TEST_F(SettingsFile, WriteThatFailsHalfwayKeepsTheOldFile) {
    // A file size limit makes the write itself fail, for every user.
    const std::string old_file = write("[View]\nZoom=3\n");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Less than the text of the default settings, so the write starts and then fails. The soft
    // limit alone is changed, so it can be raised again afterwards.
    small.rlim_cur = 64;
    struct sigaction ignore {};
    // Left at its default, SIGXFSZ would end the test program; ignored, it lets the write return
    // the error "File too large".
    ignore.sa_handler = SIG_IGN;
    struct sigaction old_action {};
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old_action), 0);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Only the write runs under the limit. Its message is stored and checked after the limit is
    // lifted, because the limit also holds for output of the test program.
    const std::string message = writeError(old_file);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &old_action, nullptr);

    expectWriteFailure(message, old_file, "File too large");
    EXPECT_EQ(readWholeFile(old_file), "[View]\nZoom=3\n");
    // One entry in the folder is the old file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
        << "no temporary file is left behind";
}

TEST(SettingsFilePath, ConfigFolderFromTheEnvironment) {
    // Copies the value into a string, because the pointer from getenv() may no longer be valid
    // after the setenv() calls below. Nothing is returned for a variable that is not set, which is
    // different from an empty one.
    const auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const std::optional<std::string> xdg = saved("XDG_CONFIG_HOME");
    const std::optional<std::string> home = saved("HOME");

    ::setenv("HOME", "/home/someone", 1);
    ::setenv("XDG_CONFIG_HOME", "/srv/config", 1);
    EXPECT_EQ(settingsFilePath(), "/srv/config/Vimble.Ini");
    ::setenv("XDG_CONFIG_HOME", "", 1);
    // An empty XDG_CONFIG_HOME counts as not set; taken literally it would put the file into the
    // root folder.
    EXPECT_EQ(settingsFilePath(), "/home/someone/.config/Vimble.Ini");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(settingsFilePath(), "/home/someone/.config/Vimble.Ini");

    // The environment belongs to the whole process, so later tests would see the changed values. A
    // variable that was not set is removed again and not left empty. The checks above are EXPECTs,
    // so a failed one still gets here.
    for (const auto& [name, value] : {std::pair{"XDG_CONFIG_HOME", xdg}, std::pair{"HOME", home}})
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
}

TEST(IniFile, KeepsTheOrderOfFirstWriteAndReplacesValues) {
    IniFile ini;
    ini.writeString("B", "x", "1");
    ini.writeString("A", "y", "2");
    // Names the first entry in another case. The value is replaced in its old place, and the
    // spelling of the first write, [B] and x, stays.
    ini.writeInteger("b", "X", -7);
    ini.writeBool("A", "z", true);
    // Sections are separated by a blank line, with none in front of the first. The flag z joins
    // the section A that is already there.
    EXPECT_EQ(ini.text(), "[B]\nx=-7\n\n[A]\ny=2\nz=1\n");
    EXPECT_EQ(IniFile::parse(ini.text()).readInteger("b", "x", 0), -7);
}

TEST(IniFile, AWrittenTextReadsBackTheSame) {
    // A byte order mark where blank lines go before the first line, which
    // then opens the written text, and a mark repeated there.
    for (const std::string_view text : {std::string_view("\n\xEF\xBB\xBFnt\0a]\na ", 12),
                                        std::string_view("\xEF\xBB\xBF\n\xEF\xBB\xBFx\n"),
                                        std::string_view("  \xEF\xBB\xBFx\n[A]\nb=1\n"),
                                        std::string_view("\xEF\xBB\xBF\xEF\xBB\xBF[A]\nb=1\n")}) {
        // The first pass may change the text, for example its blank lines or marks; from then on
        // it has to stay as it is. The first sample gives its length of 12 because it has a NUL in
        // the middle.
        const std::string once = IniFile::parse(text).text();
        EXPECT_EQ(IniFile::parse(once).text(), once);
    }
}

}  // namespace
}  // namespace vimble
