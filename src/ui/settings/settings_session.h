#pragma once
// The settings file over one run of the window. It is read at start-up
// and written back at the end, and in between nothing the user had in it
// may be lost: a file that cannot be read whole is first copied aside
// (Vimble.Ini.unreadable-YYYYMMDD-HHMMSS), what this program does not know
// goes back as it was, and a named pipe, a device or a file that cannot be
// read is never replaced. What the user must know about it is one notice.
// Standard C++ only.

#include <string>

#include "ui/settings/ini_file.h"
#include "ui/settings/program_settings.h"

namespace vimble {

class SettingsSession {
  public:
    // Reads the file at `path`, never waiting on it.
    explicit SettingsSession(std::string path);

    const ProgramSettings& values() const { return values_; }
    // For the user, once, at start-up: why the file was not read as it is,
    // where a copy of it was kept, whether this run will write it. Empty
    // when there is nothing to say.
    const std::string& notice() const { return notice_; }
    // False when the file is not to be replaced this run.
    bool writesBack() const { return writes_back_; }

    // Writes `now` together with everything else the file held; nothing
    // when !writesBack(). Throws Error("Unable to write to <path>: <reason>").
    void save(const ProgramSettings& now) const;

  private:
    void keepAside(const std::string& problem);

    std::string path_;
    ProgramSettings values_;
    IniFile read_;
    std::string notice_;
    bool writes_back_ = true;
};

}  // namespace vimble
