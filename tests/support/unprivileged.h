// Running a piece of a test as an ordinary user. The tests run as root in CI, and root ignores
// permission bits, so a read-only file or folder only shows its effect in a process that has
// dropped to the unprivileged user nobody (uid 65534, group nogroup 65534) first.
#pragma once

#include <filesystem>
#include <functional>

namespace pithy::testing {

inline constexpr unsigned unprivilegedUid = 65534;
inline constexpr unsigned unprivilegedGid = 65534;

// Runs `body` in a child process as nobody (or as the current user when that is not root) and
// returns the exit code the body returned; -1 when the child did not end by itself.
int runUnprivileged(const std::function<int()>& body);

// Hands a file or folder to the user that runUnprivileged runs as (nothing when not root).
void giveToUnprivilegedUser(const std::filesystem::path& path);

}  // namespace pithy::testing
