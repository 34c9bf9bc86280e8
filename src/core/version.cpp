// The program's version, handed in by the build from its project version.
#include "core/version.hpp"

#ifndef VELQUORIN_VERSION
#error "VELQUORIN_VERSION must be defined by the build"
#endif

namespace velquorin {

const char* program_version() {
  return VELQUORIN_VERSION;
}

}  // namespace velquorin
