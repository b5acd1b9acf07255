// SPDX-License-Identifier: MIT
// The byte searches on 64-bit ARM: the 16-byte kernel, which the compiler makes of NEON
// instructions, present in every 64-bit ARM processor.
#include "common/byte_search_kernels.h"

namespace pithy::byte_search {

std::span<const ByteSearchKernel> processorKernels() { return std::span(&vector16Kernel, 1); }

}  // namespace pithy::byte_search
