#pragma once
// The built program started in the background in a test's folder, for what
// happens to it part-way: it can be watched, sent a signal and waited for.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/run_vimble.h"

namespace vimble::testing {

class StartedVimble {
  public:
    // Output goes beside the folder, as with TempFolder::run. The program
    // starts with the stopping signals' default actions, whatever this test
    // was started with (a background job ignores SIGINT).
    StartedVimble(const TempFolder& folder, const std::vector<std::string>& args) {
        const std::string exe = VIMBLE_EXE;
        const std::string err_path = (folder.work().parent_path() / "stderr").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.work().c_str());
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> argv_text{exe};
        argv_text.insert(argv_text.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argv_text)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        ::sigemptyset(&defaults);
        for (const int signal_number : {SIGINT, SIGTERM, SIGHUP})
            ::sigaddset(&defaults, signal_number);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        const int rc =
            ::posix_spawn(&pid_, exe.c_str(), &actions, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            throw std::runtime_error("cannot start " + exe + ": " + std::strerror(rc));
    }
    ~StartedVimble() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }
    StartedVimble(const StartedVimble&) = delete;
    StartedVimble& operator=(const StartedVimble&) = delete;

    // Looks every millisecond until `seen` holds or the program has ended;
    // gives whether it held while the program was still running.
    bool watchFor(const std::function<bool()>& seen) {
        for (;;) {
            if (seen())
                return true;
            int status = 0;
            const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
            if (ended == pid_) {
                pid_ = -1;
                status_ = status;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void signal(int signal_number) const { ::kill(pid_, signal_number); }

    // The wait status once the program has ended.
    int wait() {
        if (pid_ > 0) {
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0)
                if (errno != EINTR)
                    throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
            pid_ = -1;
            status_ = status;
        }
        return status_;
    }

  private:
    pid_t pid_ = -1;
    int status_ = 0;
};

}  // namespace vimble::testing
