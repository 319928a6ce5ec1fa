#pragma once
// The process groups of the child programs running now (calcwraps), for the
// termination signal handler: it ends those groups before the program ends,
// so that no child outlives it. Up to kMostChildGroups at a time.
//
// A child is started held (before it runs its program) and remembered, then
// TerminationStarted is asked: the handler notes that the program is ending
// before it looks at the groups, so either it sees the child's group and
// ends it, or the starter sees that the program is ending and does not let
// the child go on.

#include <sys/types.h>

#include <cstddef>

namespace caisson {

// More than the workers that wrap at once (WorkAhead::kMostWorkers).
inline constexpr std::size_t kMostChildGroups = 8;

// Remembers group. Fewer than kMostChildGroups calcwraps run at once, so
// there is always room.
void RememberChildGroup(pid_t group);
// Forgets group if it is remembered.
void ForgetChildGroup(pid_t group);
// Whether the termination handler has run: the program is ending, and no
// child may start. Asked after RememberChildGroup.
bool TerminationStarted();

}  // namespace caisson
