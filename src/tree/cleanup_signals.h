#pragma once
// What the program does when the user or the system stops it: SIGINT
// (Ctrl-C), SIGTERM, SIGHUP (the terminal closed) and SIGPIPE (the reader of
// a pipe written into went away) first remove the temporaries being written
// (temporary_registry.h), then end the program as the signal itself would,
// so that the shell and the caller see the signal as the reason. A signal
// the program was started ignoring (nohup, a background job) stays ignored.

namespace vimble {

// Installs the handlers; call once, early in main().
void removeTemporariesOnSignals();

}  // namespace vimble
