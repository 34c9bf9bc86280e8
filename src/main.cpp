// Program entry of the velquorin executable.
#include <string>
#include <vector>

#include "run/run_analysis.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  return velquorin::run_program(args);
}
