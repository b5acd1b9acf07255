// SPDX-License-Identifier: MIT
#include "common/patient_save.h"

namespace pithy {

// Repeats a save while its file is in use, and puts the error that remains into words.
std::optional<RuntimeError> saveWhenFree(Console& console, const std::function<void()>& save) {
  unsigned waited = 0;
  for (;;) {
    try {
      save();
      return std::nullopt;
    } catch (const RuntimeError& error) {
      // Only the delays count towards the limit, not the time spent saving: tries start after 0,
      // 1000, 2000 and 3000 ms of delay, and the fourth failure is returned.
      if (!error.inUse() || waited >= savePatienceMillis) return error;
    }
    console.delay(saveRetryMillis);
    waited += saveRetryMillis;
  }
}

std::string saveFailureReason(const RuntimeError& error) {
  if (error.inUse()) return "another program has it open";
  switch (error.number()) {
    case errorFileNotFound: return "the file was not found";
    case errorPathNotFound: return "its folder was not found";
    case errorAccessDenied: return "access is denied";
    case errorWriteFailed: return "the disk is full";
    default: return "Runtime error " + std::to_string(error.number());
  }
}

}  // namespace pithy
