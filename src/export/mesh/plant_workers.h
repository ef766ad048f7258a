#pragma once
// How many threads mesh and format a model file: the writers take the count
// and hand it to their block pipeline. The bytes written are the same for
// every count.

namespace vimble {

// As many as the machine's cores give.
inline constexpr unsigned kMachineWorkers = 0;
// None at all: every block is made and written on the caller's thread.
inline constexpr unsigned kCallerThreadOnly = 1;

}  // namespace vimble
