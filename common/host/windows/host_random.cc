// SPDX-License-Identifier: MIT
// The seed material on Windows: the system time to 100 nanoseconds and the system's preferred
// random generator (BCryptGenRandom).
#include <windows.h>

#include <bcrypt.h>

#include <cstring>

#include "common/host_random.h"

namespace pithy {
namespace {

// FILETIME counts 100-nanosecond ticks from 1601-01-01; this many of them lie before 1970.
constexpr std::uint64_t ticksBefore1970 = 116'444'736'000'000'000ull;
constexpr std::uint64_t nanosecondsPerTick = 100;

std::uint64_t nanosecondsSince1970() {
  FILETIME now{};
  ::GetSystemTimePreciseAsFileTime(&now);
  const std::uint64_t ticks = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return (ticks - ticksBefore1970) * nanosecondsPerTick;
}

}  // namespace

SeedMaterial hostSeedMaterial() {
  SeedMaterial seed;
  seed.clockNanoseconds = nanosecondsSince1970();
  unsigned char bytes[sizeof seed.hostRandom];
  if (BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    std::memcpy(seed.hostRandom.data(), bytes, sizeof bytes);
  } else {
    LARGE_INTEGER counter{};
    ::QueryPerformanceCounter(&counter);
    seed.hostRandom = {::GetCurrentProcessId(), static_cast<std::uint64_t>(counter.QuadPart)};
  }
  return seed;
}

}  // namespace pithy
