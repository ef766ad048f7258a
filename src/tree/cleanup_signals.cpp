#include "tree/cleanup_signals.h"

#include <signal.h>

#include "tree/temporary_registry.h"

namespace vimble {

namespace {

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void removeTemporariesAndEnd(int signal_number) {
    removeRegisteredTemporaries();
    // The default action ends the program once this handler returns and the
    // signal, raised again, is no longer blocked.
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

}  // namespace

void removeTemporariesOnSignals() {
    struct sigaction action {};
    action.sa_handler = removeTemporariesAndEnd;
    ::sigemptyset(&action.sa_mask);
    // One handler at a time on this thread: the others wait until it has
    // raised its signal again.
    for (const int signal_number : kCleanupSignals)
        ::sigaddset(&action.sa_mask, signal_number);
    for (const int signal_number : kCleanupSignals) {
        struct sigaction old {};
        if (::sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal_number, &action, nullptr);
    }
}

}  // namespace vimble
