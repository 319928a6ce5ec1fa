#pragma once
// The process groups of the child programs running now (calcwraps), for the
// termination signal handler: it ends those groups before the program ends,
// so that no child outlives it. Up to kMostChildGroups at a time.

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

}  // namespace caisson
