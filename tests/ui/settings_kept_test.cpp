// Nothing the user had in Vimble.Ini is lost: what the program does not know
// is written back as it was, a file it cannot read is copied aside and named
// in a notice before it is replaced, and a pipe, a device or a folder of
// that name is never read into or replaced.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tree/error.h"
#include "tree/safe_file.h"
#include "ui/settings/ini_file.h"
#include "ui/settings/program_settings.h"
#include "ui/settings/settings_session.h"
#include "window_fixture.h"

namespace vimble {
namespace {

namespace fs = std::filesystem;

// Gives each test a new folder of its own, so that names() and copies() see just what the session
// under test left there. The settings file does not exist until a test calls write() or makes
// something else at path().
class KeptSettings : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vimble-kept-XXXXXX").string();
        // mkdtemp() replaces the XXXXXX in place, so the string has to be writable and holds the
        // real folder name only after the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // remove_all() cannot delete entries from a folder it may not write to, so the owner's
        // permissions are added back first.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }

    std::string path(const std::string& name = kSettingsFileName) const {
        return (dir_ / name).string();
    }
    std::string write(const std::string& bytes) {
        // Replaces what the settings file held. The stream is a temporary that is closed at the
        // end of this statement, so the bytes are in the file when the path is returned. Binary
        // mode leaves NULs and line ends as they are.
        std::ofstream(path(), std::ios::binary) << bytes;
        return path();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir_))
            out.push_back(entry.path().filename().string());
        // A directory is listed in no particular order. The sorting makes comparisons with a fixed
        // list possible, and copies() gets its order from it.
        std::sort(out.begin(), out.end());
        return out;
    }
    // The copies kept aside, oldest name first.
    std::vector<std::string> copies() const {
        std::vector<std::string> out;
        for (const std::string& name : names())
            if (name.starts_with("Vimble.Ini.unreadable-"))
                out.push_back(path(name));
        return out;
    }

    fs::path dir_;
};

// "<file>.unreadable-YYYYMMDD-HHMMSS"
bool isStampedCopyOf(const std::string& copy, const std::string& file) {
    const std::string prefix = file + ".unreadable-";
    // The stamp is 8 digits, a dash and 6 digits, 15 characters in all. With the length settled
    // here, the loop only has to look for the dash at index 8 and digits elsewhere.
    if (!copy.starts_with(prefix) || copy.size() != prefix.size() + 15)
        return false;
    const std::string stamp = copy.substr(prefix.size());
    for (std::size_t i = 0; i < stamp.size(); ++i)
        if (i == 8 ? stamp[i] != '-' : !std::isdigit(static_cast<unsigned char>(stamp[i])))
            return false;
    return true;
}

// Returns the message of a failed save, or an empty string when save() did not throw. A session
// that does not write back also gives the empty string, so tests that need to know whether
// something was written look at the file as well.
std::string saveError(const SettingsSession& session, const ProgramSettings& now) {
    try {
        session.save(now);
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

TEST_F(KeptSettings, WhatTheProgramDoesNotKnowIsWrittenBackAsItWas) {
    // Mixes what a hand-edited file may hold: names in another case, a key given twice, blanks
    // around the equals sign, comments, a line without an equals sign, an empty section and CRLF
    // line ends in one section only.
    write(
        "; Vimble settings, kept by hand\n"
        "[font]\n"
        "size=12\n"
        "Colour = red\n"
        "; the font I like\n"
        "Size=14\n"
        "[Other]\n"
        "b=2\n"
        "  a = 1  \n"
        "b=3\n"
        "no equals sign here\n"
        "[Empty]\n"
        "[View]\r\n"
        "Zoom=3\r\n"
        "Legacy=yes\r\n"
        "[Window]\n"
        "Custom=1\n"
        "File9=/x.dat\n"
        "[Plant]\n"
        "LeafForm=card\n"
        "Extra=1\n");
    const SettingsSession session(path());
    EXPECT_EQ(session.notice(), "");
    // Both "size=12" and "Size=14" name this key, and the first one counts.
    EXPECT_EQ(session.values().font.Size, 12);
    EXPECT_EQ(session.values().view.Zoom, 3);
    EXPECT_EQ(session.values().plant.leaves, LeafForm::kCard);
    ProgramSettings now = session.values();
    now.view.Zoom = 2.5L;
    // The outline form is expected to leave no LeafForm line at all, although the file said card.
    // The old line must not survive as if it were unknown to the program.
    now.plant.leaves = LeafForm::kOutline;
    ASSERT_EQ(saveError(session, now), "");

    // The program's keys in their order, each once; everything else after
    // them in its own section, the sections no one owns last.
    const std::string expected =
        "; Vimble settings, kept by hand\n"
        "\n[Font]\nName=MS Sans Serif\nSize=12\nBold=0\nColour = red\n; the font I like\n"
        "\n[Slider]\nDeviation=0.3\nQuants=10\nAverage=10\nConstant=100\nPointDraw=1\n"
        "\n[LeafSet]\nGrdInterval=10\nGrdVisble=0\nSnapTo=0\n"
        "\n[View]\nCurZradians=0\nCurXYradians=0\nUsrZradians=0\nUsrXYradians=0\nZoom=2.5\n"
        "AutoRedraw=1\nDrawWidth=1\nLegacy=yes\n"
        "\n[Window]\nCustom=1\nFile9=/x.dat\n"
        "\n[Plant]\nExtra=1\n"
        "\n[Other]\nb=2\n  a = 1  \nb=3\nno equals sign here\n"
        "\n[Empty]\n";
    EXPECT_EQ(readWholeFile(path()), expected);

    // The next run reads and writes the same bytes.
    const SettingsSession again(path());
    EXPECT_EQ(again.values().view.Zoom, 2.5);
    ASSERT_EQ(saveError(again, again.values()), "");
    EXPECT_EQ(readWholeFile(path()), expected);
    // The file was readable both times, so no copy may have been put aside.
    EXPECT_EQ(names(), std::vector<std::string>{"Vimble.Ini"});
}

TEST_F(KeptSettings, TheProgramsOwnKeysAreNeverWrittenTwice) {
    // Every key the program reads, spelled in another case and given twice:
    // written back, each is there once, with the program's value.
    std::string text;
    // Built from the program's own list, so a key added there is covered here without a change to
    // this test.
    for (const IniSectionKeys& section : ownedSettingsKeys()) {
        text += "[" + section.name + "]\n";
        for (const std::string& key : section.keys)
            text += key + "=1\n" + key + "=2\n";
    }
    // Lower-cases section names and keys alike, so they match the owned names only if case is
    // ignored. The lambda takes unsigned char because std::tolower is undefined for negative
    // values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    write(text);
    const SettingsSession session(path());
    // Starts from the defaults and not from session.values(), so the values 1 and 2 read from the
    // file must all give way to these.
    ProgramSettings now;
    now.window.files = {"/a.dat"};
    ASSERT_EQ(saveError(session, now), "");

    ProgramSettings fresh;
    fresh.window.files = {"/a.dat"};
    writeSettings(path("fresh.ini"), fresh);
    // The second file was written with no session and no earlier text. Equal bytes mean that
    // nothing of the doubled, lower-case entries was carried over as unknown lines.
    EXPECT_EQ(readWholeFile(path()), readWholeFile(path("fresh.ini")));
}

TEST_F(KeptSettings, AFileThatCannotBeReadIsCopiedAsideAndNamedInTheNotice) {
    std::string junk;
    // 7 and 256 have no common factor, so the first 256 steps go through every byte value,
    // beginning with NUL, and the rest repeat them.
    for (int i = 0; i < 600; ++i)
        junk += static_cast<char>(i * 7);
    // Zoom tells how much could be read: 10 is the default, 4 comes from the file. The UTF-16 text
    // gives its length of 16 because its first NUL would otherwise end the string. The third case
    // has no line end before the limit, so no whole line can be read from it; the fourth has its
    // settings in front of the long line.
    const struct {
        const char* label;
        std::string bytes;
        const char* problem;
        long double zoom;       // as read
        const char* kept_text;  // in the file written back
    } cases[] = {
        {"binary junk", junk, "is not a text file", 10, ""},
        {"UTF-16 text", std::string("\xFF\xFE[\0V\0i\0e\0w\0]\0\n\0", 16), "is not a text file", 10,
         ""},
        {"a first line of more than a MiB", std::string((1 << 20) + 100, 'x'),
         "is larger than 1 MiB", 10, ""},
        {"settings and then more than a MiB",
         "[View]\nZoom=4\n[Other]\nKey=1\n" + std::string(2 << 20, 'y') + "\n",
         "is larger than 1 MiB", 4, "\n[Other]\nKey=1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The folder is made anew for each case, or the copy from the case before would be counted
        // below.
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        write(c.bytes);
        // The copy is made while the session is constructed, before anything is saved, so it can
        // be checked at once.
        const SettingsSession session(path());

        const std::vector<std::string> kept = copies();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_TRUE(isStampedCopyOf(kept[0], path())) << kept[0];
        EXPECT_EQ(readWholeFile(kept[0]), c.bytes);
        // The end of the notice depends on whether anything was read. A zoom of 10 stands for
        // nothing read, which holds only as long as no case in the table sets Zoom to 10 itself.
        EXPECT_EQ(session.notice(),
                  "The settings file " + path() + " " + c.problem + ". It is kept as " + kept[0] +
                      "; the program starts with " +
                      (c.zoom == 10 ? "its default settings."
                                    : "the settings it could read, and the defaults for the "
                                      "rest."));
        EXPECT_EQ(session.values().view.Zoom, c.zoom);
        // The bytes are kept in the copy, so the file itself may be replaced.
        EXPECT_TRUE(session.writesBack());

        // The file is replaced at the end, the copy stays.
        ASSERT_EQ(saveError(session, session.values()), "");
        const std::string written = readWholeFile(path());
        EXPECT_TRUE(written.starts_with("[Font]\n")) << written;
        // DrawWidth is the last key written for these settings, so whatever follows it was carried
        // over from the file. Junk must leave nothing there; in the last case [Other] stays and
        // the overlong line is dropped.
        EXPECT_TRUE(written.ends_with(std::string("DrawWidth=1\n") + c.kept_text)) << written;
        EXPECT_EQ(readWholeFile(kept[0]), c.bytes);
        // The replaced file reads without a complaint, so the next start makes no further copy.
        EXPECT_EQ(SettingsSession(path()).notice(), "");
    }
}

TEST_F(KeptSettings, ACopyNeverReplacesAnOlderOne) {
    // The length is given because a NUL would otherwise end the string. The two sessions may well
    // start within the same second, when the time stamp alone would give both copies one name.
    write(std::string("\0\0\0", 3));
    const SettingsSession first(path());
    write(std::string("\1\1\1", 3));
    const SettingsSession second(path());
    const std::vector<std::string> kept = copies();
    ASSERT_EQ(kept.size(), 2u);
    std::vector<std::string> contents{readWholeFile(kept[0]), readWholeFile(kept[1])};
    // Which of the two copies has the name that sorts first is left open, so the contents are
    // sorted before they are compared.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{std::string("\0\0\0", 3), "\1\1\1"}));
    EXPECT_NE(first.notice(), second.notice());
}

TEST_F(KeptSettings, WithoutACopyTheUnreadableFileIsLeftAsItIs) {
    // A file size limit makes the copy fail, for every user.
    const std::string junk(1000, '\0');
    write(junk);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // 64 bytes are fewer than the 1000 of the file, so the copy breaks off partway. Only the soft
    // limit is lowered; a process without privileges can raise that again up to the hard limit.
    small.rlim_cur = 64;
    struct sigaction ignore {};
    // By default SIGXFSZ ends the process. With the signal ignored, the write fails with EFBIG
    // instead, which is the "File too large" expected in the notice. This has to be in place
    // before the limit is.
    ignore.sa_handler = SIG_IGN;
    struct sigaction old_action {};
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old_action), 0);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit holds for the whole process, including output of the test program itself, so
    // nothing but the session is made under it.
    const SettingsSession session(path());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &old_action, nullptr);

    EXPECT_FALSE(session.writesBack());
    const std::string start =
        "The settings file " + path() + " is not a text file, and no copy of it could be made (";
    EXPECT_TRUE(session.notice().starts_with(start)) << session.notice();
    EXPECT_NE(session.notice().find("File too large"), std::string::npos) << session.notice();
    EXPECT_TRUE(session.notice().ends_with(
        "). It is left as it is, and the settings of this session are not saved."))
        << session.notice();
    // Saving is skipped without an error. The next two checks show that the file kept its bytes
    // and that no half-written copy stayed behind.
    EXPECT_EQ(saveError(session, session.values()), "");
    EXPECT_EQ(readWholeFile(path()), junk);
    EXPECT_EQ(names(), std::vector<std::string>{"Vimble.Ini"});
}

TEST_F(KeptSettings, APipeOrADeviceIsNeitherWaitedOnNorReplaced) {
    struct Case {
        const char* label;
        std::function<void()> make;
        const char* kind;
    };
    // /dev/zero delivers NULs without end. An ASSERT inside a lambda leaves just the lambda, so a
    // failed mkfifo is reported and the loop body goes on.
    const Case cases[] = {
        {"named pipe", [this] { ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0); }, "a named pipe"},
        {"link to a device", [this] { fs::create_symlink("/dev/zero", path()); }, "a device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Removes a link and not what it points to. In the first round there is nothing to remove,
        // which is no error.
        fs::remove(path());
        c.make();
        // symlink_status() does not follow the link, so in the second case this is the type of the
        // link itself, and the comparison below notices a link replaced by a plain file. The
        // session's notice, in contrast, speaks of the device behind it.
        const fs::file_status before = fs::symlink_status(path());
        // A read that waited for a writer of the pipe, or read the device
        // to its end, would never come back from here.
        const SettingsSession session(path());
        EXPECT_EQ(session.notice(),
                  "The settings file " + path() + " is " + c.kind +
                      ", not a file: it is not read, and the settings of this session are not "
                      "saved.");
        EXPECT_FALSE(session.writesBack());
        EXPECT_EQ(saveError(session, session.values()), "");
        // Written without a session, it is refused by name.
        try {
            // This must not wait either: opening a pipe for writing normally blocks until someone
            // reads from it.
            writeSettings(path(), {});
            ADD_FAILURE() << "written";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + path() + ": it is " + c.kind);
        }
        EXPECT_EQ(fs::symlink_status(path()).type(), before.type());
        EXPECT_EQ(names(), std::vector<std::string>{"Vimble.Ini"});
    }
}

TEST_F(KeptSettings, AFolderOfThatNameIsSaidToBeOne) {
    fs::create_directory(path());
    const SettingsSession session(path());
    // Unlike a pipe, a folder is not mentioned at the start; the user hears of it when the save
    // fails.
    EXPECT_EQ(session.notice(), "");
    EXPECT_EQ(saveError(session, session.values()),
              "Unable to write to " + path() + ": it is a folder");
    EXPECT_TRUE(fs::is_directory(path()));
    // A failed save must not leave a temporary file inside the folder.
    EXPECT_TRUE(fs::is_empty(path()));
}

TEST_F(KeptSettings, AFileThatCannotBeOpenedIsLeftAsItIs) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser reads files of any permission";
    write("[View]\nZoom=3\n");
    // The owner loses the read permission too, so opening fails while the file and its name are
    // still there.
    fs::permissions(path(), fs::perms::none);
    const SettingsSession session(path());
    EXPECT_EQ(session.notice(),
              "The settings file " + path() +
                  " cannot be read (Permission denied). It is left as it is: the program starts "
                  "with its default settings, and the settings of this session are not saved.");
    // The file says 3; the default shows that nothing was taken from it.
    EXPECT_EQ(session.values().view.Zoom, 10);
    EXPECT_EQ(saveError(session, session.values()), "");
    // Given back just so that the test itself can read the file.
    fs::permissions(path(), fs::perms::owner_read);
    EXPECT_EQ(readWholeFile(path()), "[View]\nZoom=3\n");
}

}  // namespace
}  // namespace vimble

// ------------------------------------------------------------ in the window

namespace vimble::ui::testing {
namespace {

using Names = std::vector<std::string>;

TEST_F(WindowTest, TheSettingsNoticeIsShownOnceWhenTheWindowIsUp) {
    // Written before window() is called, since the settings are read when the window is made. The
    // length keeps the leading NUL in the string.
    writeFile(settingsPath(), std::string("\0junk", 5));
    MainWindow& w = window();
    EXPECT_TRUE(dialogs.messages.empty()) << "before there is a window to show it over";
    w.show();
    // Runs the events that are pending after show(), so that a notice put off until the window is
    // up has had its chance to appear.
    QApplication::processEvents();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].kind, Message::kWarning);
    // Refers to a string inside the recorded list, and a further message could move the list's
    // storage. The copy's name is therefore cut out of it before closeWindow().
    const std::string& notice = dialogs.messages[0].text;
    EXPECT_TRUE(notice.starts_with("The settings file " + settingsPath() +
                                   " is not a text file. It is kept as " + settingsPath() +
                                   ".unreadable-"))
        << notice;
    // Showing the window a second time must not bring the notice back.
    w.hide();
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(dialogs.messages.size(), 1u);

    // The copy named in the notice keeps the bytes; the file gets the
    // settings at the end.
    const std::string copy = notice.substr(notice.find(" kept as ") + 9,
                                           notice.find("; ") - notice.find(" kept as ") - 9);
    // The name was taken from between " kept as ", which is nine characters long, and the "; "
    // after it.
    EXPECT_EQ(readWholeFile(copy), std::string("\0junk", 5));
    closeWindow();
    EXPECT_TRUE(readWholeFile(settingsPath()).starts_with("[Font]\nName=MS Sans Serif\n"));
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(WindowTest, APipeAsTheSettingsFileIsToldOfAndLeftAlone) {
    // Made before the window, which reads the settings file when it is created.
    ASSERT_EQ(::mkfifo(settingsPath().c_str(), 0600), 0);
    MainWindow& w = window();
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(dialogs.texts(),
              Names{"The settings file " + settingsPath() +
                    " is a named pipe, not a file: it is not read, and the settings of this "
                    "session are not saved."});
    closeWindow();
    EXPECT_EQ(dialogs.messages.size(), 1u) << "no write, so no failure at the end";
    EXPECT_TRUE(std::filesystem::is_fifo(settingsPath()));
}

TEST_F(WindowTest, AFolderAsTheSettingsFileIsNamedAsOneAtTheEnd) {
    std::filesystem::create_directory(settingsPath());
    window().show();
    QApplication::processEvents();
    // Nothing is said at the start; the one message comes from the failed save in closeWindow().
    EXPECT_TRUE(dialogs.messages.empty());
    closeWindow();
    EXPECT_EQ(dialogs.texts(), Names{"Unable to write to " + settingsPath() + ": it is a folder"});
}

TEST_F(WindowTest, TheUsersOwnSectionsOutliveASession) {
    writeFile(settingsPath(), "[View]\nZoom=3\nMine=1\n[Tools]\nEditor=vi\n");
    MainWindow& w = window();
    // Queued before the click, because zoomClicked() asks for the new zoom and takes this as the
    // text typed.
    dialogs.input_answers.push_back(QString("2.5"));
    w.viewPane().zoomClicked();
    closeWindow();
    const std::string text = readWholeFile(settingsPath());
    // The user's own key stays in its section but moves behind the keys the program writes, and
    // the zoom typed in the window replaces the 3.
    EXPECT_NE(text.find("Zoom=2.5\nAutoRedraw=1\nDrawWidth=1\nMine=1\n"), std::string::npos)
        << text;
    EXPECT_TRUE(text.ends_with("\n[Tools]\nEditor=vi\n")) << text;
    EXPECT_TRUE(dialogs.messages.empty());
}

}  // namespace
}  // namespace vimble::ui::testing
