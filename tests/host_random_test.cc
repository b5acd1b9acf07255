// SPDX-License-Identifier: MIT
// The seed material of a real run: the host's clock to its finest resolution, and bits from the
// host's random source that differ from one call to the next.
#include "common/host_random.h"

#include <gtest/gtest.h>

#include <chrono>

namespace pithy {
namespace {

std::uint64_t systemClockNanoseconds() {
  const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count());
}

TEST(HostSeedMaterial, ReadsTheDateAndTimeFinerThanHundredths) {
  constexpr std::uint64_t second = 1'000'000'000ull;
  constexpr std::uint64_t hundredth = second / 100;
  const std::uint64_t before = systemClockNanoseconds();
  bool finerThanHundredths = false;
  for (int i = 0; i < 20; ++i) {
    const SeedMaterial seed = hostSeedMaterial();
    EXPECT_GE(seed.clockNanoseconds + second, before);
    EXPECT_LE(seed.clockNanoseconds, systemClockNanoseconds() + second);
    finerThanHundredths = finerThanHundredths || seed.clockNanoseconds % hundredth != 0;
  }
  EXPECT_TRUE(finerThanHundredths);
}

TEST(HostSeedMaterial, GivesOtherRandomBitsEachTime) {
  const SeedMaterial first = hostSeedMaterial();
  const SeedMaterial second = hostSeedMaterial();
  EXPECT_NE(first.hostRandom, second.hostRandom);
  EXPECT_NE(first.hostRandom, (std::array<std::uint64_t, 2>{}));
}

}  // namespace
}  // namespace pithy
