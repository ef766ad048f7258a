// Stopped by a signal, the program removes the temporaries it is writing
// and ends as the signal would; the table the handler reads lists files and
// folders for as long as they are being written.

#include "tree/cleanup_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "tree/safe_file.h"
#include "tree/temporary_registry.h"

namespace vimble {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class CleanupSignals : public testing::ScratchFolder {
  protected:
    // Runs `prepare` in a child process, which then says it is ready and
    // waits to be stopped; gives the child's wait status once `signals` are
    // sent to it, one after another.
    int stopChild(const std::function<void()>& prepare, const std::vector<int>& signals) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            try {
                prepare();
            } catch (...) {
                ::_exit(3);
            }
            const char byte = 1;
            if (::write(ready[1], &byte, 1) != 1)
                ::_exit(4);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        EXPECT_EQ(::read(ready[0], &byte, 1), 1) << "the child did not get ready";
        ::close(ready[0]);
        for (const int signal_number : signals)
            ::kill(child, signal_number);
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        return status;
    }
};

TEST_F(CleanupSignals, WhatIsBeingWrittenGoesAndTheSignalEndsTheProgram) {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(::strsignal(signal_number));
        writePlain("tree.dat", "the old description");
        const int status = stopChild(
            [this] {
                removeTemporariesOnSignals();
                // Written and never committed, as a plant part-way.
                static SafeFileWriter model(path("tree.obj"));
                model.write(std::string(1 << 20, 'v'));
                static SafeFileWriter description(path("tree.dat"));
                description.write("half");
                // A folder as the window stages a plant in, with a file in it.
                fs::create_directory(dir_ / ".stage");
                static RegisteredTemporary folder(path(".stage"), TemporaryKind::kFolder);
                writePlain(".stage/tree.cob", "staged");
                static RegisteredTemporary staged(path(".stage/tree.cob"), TemporaryKind::kFile);
            },
            {signal_number});
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal_number);
        EXPECT_EQ(names(), Names{"tree.dat"});
        EXPECT_EQ(readWholeFile(path("tree.dat")), "the old description");
    }
}

// Started with a signal ignored (nohup, a background job), the program goes
// on ignoring it.
TEST_F(CleanupSignals, ASignalIgnoredAtTheStartStaysIgnored) {
    const int status = stopChild(
        [this] {
            ::signal(SIGHUP, SIG_IGN);
            removeTemporariesOnSignals();
            static SafeFileWriter model(path("tree.obj"));
        },
        {SIGHUP, SIGTERM});
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(names(), Names{});
}

// Once renamed into place or forgotten, a name is the handler's no more.
TEST_F(CleanupSignals, OnlyWhatIsStillBeingWrittenIsRemoved) {
    const int status = stopChild(
        [this] {
            removeTemporariesOnSignals();
            static SafeFileWriter done(path("done.dat"));
            done.write("complete");
            done.commit();
            writePlain("kept.cob", "kept");
            RegisteredTemporary forgotten(path("kept.cob"), TemporaryKind::kFile);
            forgotten.forget();
            writePlain("moved.cob", "moved");
            RegisteredTemporary first(path("moved.cob"), TemporaryKind::kFile);
            static RegisteredTemporary second(std::move(first));
        },
        {SIGTERM});
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(names(), (Names{"done.dat", "kept.cob"}));
}

}  // namespace
}  // namespace vimble
