#pragma once
// The process groups of the child programs running now (calcwraps), for the
// termination signal handler: it ends those groups before the program ends,
// so that no child outlives it. Up to kMostChildGroups at a time.
//
// A child remembers its own group before it runs its program, then asks
// TerminationStarted: the handler notes that the program is ending before it
// looks at the groups, so either it sees the child's group and ends it, or
// the child sees that the program is ending and does not run the program.

#include <sys/types.h>

#include <cstddef>

namespace caisson {

// More than the workers that wrap at once (WorkAhead::kMostWorkers).
inline constexpr std::size_t kMostChildGroups = 8;

// Remembers group. Fewer than kMostChildGroups calcwraps run at once, so
// there is always room. Async-signal-safe: a child calls it before it runs
// its program, in the starter's memory.
void RememberChildGroup(pid_t group);
// Forgets group if it is remembered.
void ForgetChildGroup(pid_t group);
// Whether the termination handler has run: the program is ending, and no
// child may start. Asked after RememberChildGroup; async-signal-safe.
bool TerminationStarted();

}  // namespace caisson
