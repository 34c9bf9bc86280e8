// The program's version, set in one place (the build's project version).
#pragma once

namespace velquorin {

const char* program_version();

}  // namespace velquorin
