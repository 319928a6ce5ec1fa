#pragma once
// The process group of the child program running now (calcwrap), for the
// termination signal handler: it ends that group before the program ends,
// so that no child outlives it. One group at a time; 0 means none.

#include <sys/types.h>

namespace caisson {

// Remembers group unless another one is remembered already.
void RememberChildGroup(pid_t group);
// Forgets group if it is the one remembered.
void ForgetChildGroup(pid_t group);

}  // namespace caisson
