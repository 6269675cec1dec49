#pragma once
// Runs the built milkrun binary as runArgs() does, but in a child with a mount namespace of its
// own, so that a test can lay a file system over the save folder that only the game sees: a tiny
// full one, a read-only one. Needs root (CAP_SYS_ADMIN).
#include <functional>
#include <string>
#include <vector>

#include "tests/support/run_binary.h"

namespace mr::test {

// Whether this process may make mount namespaces.
bool canIsolateMounts();

// `prepare` runs in the child, in its new namespace, before milkrun starts; it returns what went
// wrong, or an empty text. The child keeps to plain system calls until then unless `prepare` does
// otherwise. A namespace or a `prepare` that fails gives status -1 with the reason in `err`.
RunResult runIsolated(const ScratchDir& dir, const std::vector<std::string>& args,
                      const std::function<std::string()>& prepare);

// For `prepare`: the folder `dir` bind-mounted over itself, read-only.
std::string remountReadOnly(const std::string& dir);

}  // namespace mr::test
