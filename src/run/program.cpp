// Program entry: parse the command line, run the analysis, print the report or the error.
#include "run/run_analysis.hpp"

namespace velquorin {

int run_program(const std::vector<std::string>&) {
  return 0;
}

}  // namespace velquorin
