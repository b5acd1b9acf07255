// SPDX-License-Identifier: MIT
// Fuzz target: the terminal key decoder on arbitrary bytes from a terminal.
//
// What must hold: the keys do not depend on how the bytes were split into reads; an extended key
// is always a 0 followed by a scan code of the PC keyboard; once timeout() has been called nothing
// is held back; no byte gives more than two keys.
//
// Input: byte 0 seeds the split of the rest into reads of 1 to 8 bytes.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "common/host/posix/terminal_key_decoder.h"
#include "fuzz/scratch_folder.h"

using pithy::fuzzing::require;

namespace {

const std::set<std::uint8_t> pcScanCodes = {3,  59, 60, 61, 62, 63, 64, 65, 66, 67, 68,
                                            71, 72, 73, 75, 77, 79, 80, 81, 82, 83};

void drain(pithy::KeyDecoder& decoder, std::vector<std::uint8_t>& keys) {
  while (auto key = decoder.next()) keys.push_back(*key);
}

std::vector<std::uint8_t> decodeWhole(std::string_view bytes) {
  pithy::KeyDecoder decoder;
  std::vector<std::uint8_t> keys;
  decoder.feed(bytes);
  drain(decoder, keys);
  decoder.timeout();
  drain(decoder, keys);
  require(!decoder.waitingForMore(), "bytes held back after the timeout");
  return keys;
}

std::vector<std::uint8_t> decodeInReads(std::string_view bytes, std::uint8_t seed) {
  pithy::KeyDecoder decoder;
  std::vector<std::uint8_t> keys;
  std::uint32_t state = seed * 2654435761u + 1;
  std::size_t at = 0;
  while (at < bytes.size()) {
    state = state * 1103515245u + 12345u;
    const std::size_t n = std::min<std::size_t>(1 + ((state >> 16) & 7), bytes.size() - at);
    decoder.feed(bytes.substr(at, n));
    drain(decoder, keys);
    at += n;
  }
  decoder.timeout();
  drain(decoder, keys);
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::vector<std::uint8_t> whole = decodeWhole(bytes);
  require(decodeInReads(bytes, data[0]) == whole, "the keys depend on how the bytes were split into reads");
  require(whole.size() <= 2 * bytes.size(), "more than two keys from one byte");
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (whole[i] != 0) continue;
    require(i + 1 < whole.size() && pcScanCodes.count(whole[i + 1]) == 1,
            "a 0 without a PC scan code after it");
    ++i;
  }
  return 0;
}
