// SPDX-License-Identifier: MIT
// The byte searches on a processor that may lack 16-byte vectors (32-bit ARM, whose vector unit
// the programs do not ask for): the kernel of machine words.
#include "common/byte_search_kernels.h"

namespace pithy::byte_search {

std::span<const ByteSearchKernel> processorKernels() { return std::span(&wordKernel, 1); }

}  // namespace pithy::byte_search
