#pragma once
// The hidden temporaries the program is writing at this moment, in a table
// that a signal handler may read: when the user stops a plant with Ctrl-C,
// the handler removes them before the program ends, so that no half-written
// model of hundreds of megabytes stays behind.
//
// A handler may call only async-signal-safe functions, so the table is a
// fixed number of fixed-size name buffers, each guarded by an atomic state,
// and removing means unlink() and rmdir() of the names. A name that does not
// fit, or a full table, leaves that temporary to the stale-temporary sweep of
// the next write of the same file (stale_temporaries.h).
//
// No signal may fall between the making of a temporary and its listing: the
// thread that makes one blocks signals meanwhile, and a handler on another
// thread waits the moment it takes for the listing to complete.

#include <functional>
#include <string>

namespace vimble {

enum class TemporaryKind {
    kFile,    // removed with unlink()
    kFolder,  // removed with rmdir(), after every file: its files are listed too
};

// One temporary in the table for as long as the object lives (or until
// forget()). Moves, does not copy.
class RegisteredTemporary {
  public:
    RegisteredTemporary() = default;
    // Lists `path`, which need not exist yet. A relative `path` is made
    // absolute first: the handler may run anywhere.
    RegisteredTemporary(const std::string& path, TemporaryKind kind);
    // Makes a temporary with `make`, which gives its name, or "" when it
    // fails (it must not throw), and lists the name made.
    RegisteredTemporary(TemporaryKind kind, const std::function<std::string()>& make);
    ~RegisteredTemporary() { forget(); }
    RegisteredTemporary(RegisteredTemporary&& other) noexcept;
    RegisteredTemporary& operator=(RegisteredTemporary&& other) noexcept;
    RegisteredTemporary(const RegisteredTemporary&) = delete;
    RegisteredTemporary& operator=(const RegisteredTemporary&) = delete;

    // Takes the name out of the table: call it once the temporary is renamed
    // into place or removed.
    void forget() noexcept;
    // Whether the name is in the table (it is not when the table was full).
    bool registered() const { return slot_ >= 0; }

  private:
    int slot_ = -1;
};

// Removes every temporary in the table, the files first and then the
// folders. Only async-signal-safe calls: this is what the signal handler
// runs (cleanup_signals.h). A name is removed at most once.
void removeRegisteredTemporaries() noexcept;

}  // namespace vimble
