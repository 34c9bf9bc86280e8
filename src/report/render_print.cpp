// Prints the rendered report on standard output in one write, reporting a failed write
// (a closed pipe included) as an error instead of dying by SIGPIPE.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "report/render.hpp"

namespace velquorin {

namespace {

// Ignores SIGPIPE while alive, so that writing to a closed pipe fails with EPIPE.
class SigpipeIgnored {
 public:
  SigpipeIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    installed_ = sigaction(SIGPIPE, &ignore, &previous_) == 0;
  }
  ~SigpipeIgnored() {
    if (installed_) sigaction(SIGPIPE, &previous_, nullptr);
  }
  SigpipeIgnored(const SigpipeIgnored&) = delete;
  SigpipeIgnored& operator=(const SigpipeIgnored&) = delete;

 private:
  struct sigaction previous_ {};
  bool installed_ = false;
};

std::string os_reason(int error_number) {
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) +
         ")";
}

Error write_failed(std::string reason) {
  return Error{"failed to write report to standard output", {std::move(reason)}};
}

}  // namespace

Status print_report(std::string_view text) {
  std::string output;
  output.reserve(text.size() + 1);
  output.append(text);
  output.push_back('\n');

  std::fflush(stdout);
  SigpipeIgnored sigpipe_ignored;
  std::string_view rest = output;
  while (!rest.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, rest.data(), rest.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return write_failed(os_reason(errno));
    }
    if (written == 0) return write_failed("failed to write whole buffer");
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  return ok_status();
}

}  // namespace velquorin
