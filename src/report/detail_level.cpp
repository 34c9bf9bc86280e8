// Names of the detail levels.
#include "report/detail_level.hpp"

namespace velquorin {

const char* detail_level_name(DetailLevel level) {
  switch (level) {
    case DetailLevel::normal:
      return "normal";
    case DetailLevel::verbose:
      return "verbose";
    case DetailLevel::full:
      return "full";
  }
  return "";
}

}  // namespace velquorin
