#include "ui/settings/settings_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <utility>

#include "tree/error.h"
#include "tree/safe_file.h"

namespace vimble {

namespace {

constexpr int kMaxCopyNames = 100;  // copies made within one second

// "<path>.unreadable-YYYYMMDD-HHMMSS", local time, with "-2", "-3"... when
// a copy of that second exists already: an older copy is never replaced.
std::string freeCopyName(const std::string& path) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + ".unreadable-" + stamp;
    for (int n = 1; n <= kMaxCopyNames; ++n) {
        const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0 && errno == ENOENT)
            return name;
    }
    throw Error("Cannot write '" + base + "': " + systemErrorText(EEXIST));
}

// Copies the whole file, however large, beside itself, with its permission
// bits; returns the copy's name.
std::string copyAside(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw Error("Cannot open '" + path + "': " + systemErrorText(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw Error("Cannot read '" + path + "': " + systemErrorText(errno));
    if (!S_ISREG(st.st_mode))
        throw Error("'" + path + "' is no longer a file");
    const std::string copy = freeCopyName(path);
    SafeFileWriter writer(copy, FileSync::kToDisk);
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw Error("Cannot read '" + path + "': " + systemErrorText(errno));
        if (n == 0)
            break;
        writer.write(chunk, static_cast<std::size_t>(n));
    }
    writer.commit();
    // Whoever could not read the settings must not read the copy either.
    ::chmod(copy.c_str(), st.st_mode & 07777);
    return copy;
}

}  // namespace

SettingsSession::SettingsSession(std::string path) : path_(std::move(path)) {
    IniRead read = IniFile::read(path_);
    values_ = settingsOf(read.ini);
    const std::string file = "The settings file " + path_;
    switch (read.found) {
        case IniRead::Found::kFile:
            read_ = std::move(read.ini);
            if (!read.problem.empty())
                keepAside(read.problem);
            break;
        case IniRead::Found::kNothing:
        case IniRead::Found::kFolder:
            // Nothing to keep and nothing to say yet: a folder in the way
            // is named by the write at the end.
            break;
        case IniRead::Found::kSpecial:
            writes_back_ = false;
            notice_ = file + " is " + read.problem +
                      ", not a file: it is not read, and the settings of this session are not "
                      "saved.";
            break;
        case IniRead::Found::kFailure:
            writes_back_ = false;
            notice_ = file + " cannot be read (" + read.problem +
                      "). It is left as it is: the program starts with its default settings, "
                      "and the settings of this session are not saved.";
            break;
    }
}

void SettingsSession::keepAside(const std::string& problem) {
    const std::string file = "The settings file " + path_ + " " + problem;
    try {
        const std::string copy = copyAside(path_);
        notice_ = file + ". It is kept as " + copy + "; the program starts with " +
                  (read_.empty() ? "its default settings."
                                 : "the settings it could read, and the defaults for the rest.");
    } catch (const Error& e) {
        // Replacing it now would lose what could not be read.
        writes_back_ = false;
        notice_ = file + ", and no copy of it could be made (" + e.what() +
                  "). It is left as it is, and the settings of this session are not saved.";
    }
}

void SettingsSession::save(const ProgramSettings& now) const {
    if (writes_back_)
        writeSettings(path_, now, read_);
}

}  // namespace vimble
