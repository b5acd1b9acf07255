#include "common/small_screen_notice.h"

namespace pithy {

std::string smallScreenNotice(int columns, int rows) {
  return "This window is " + std::to_string(columns) + "x" + std::to_string(rows) + "; it needs " +
         std::to_string(screenColumnsNeeded) + "x" + std::to_string(screenRowsNeeded) +
         ". Make it larger to go on.";
}

bool screenIsLargeEnough(int columns, int rows) {
  return columns >= screenColumnsNeeded && rows >= screenRowsNeeded;
}

}  // namespace pithy
