// Starts git in the repository root without a shell and collects both of its outputs.
#include "git/git_runner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <string_view>

#include "core/shown_path.hpp"
#include "core/text.hpp"
#include "git/os_error.hpp"
#include "git/removal_on_signal.hpp"

extern char** environ;

namespace velquorin {

namespace {

// Closes the descriptor it holds when it goes out of scope.
struct Fd {
  int fd = -1;
  Fd() = default;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

struct Pipe {
  Fd read_end;
  Fd write_end;
};

// Close-on-exec so no other child started meanwhile inherits either end.
int open_pipe(Pipe& pipe) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  pipe.read_end.fd = fds[0];
  pipe.write_end.fd = fds[1];
  return 0;
}

// Feeds `input` to git's standard input (when `in_fd` is open) while reading both output
// pipes until both reach end of file, so that no pipe can fill up and block either side.
// With `on_output`, standard output goes to it chunk by chunk instead of into `out`; when it
// returns false, draining stops with ECANCELED.
int drain(Fd& in_fd, std::string_view input, Fd& out_fd, std::string& out,
          const OutputSink* on_output, Fd& err_fd, std::string& err) {
  char buffer[65536];
  std::size_t written = 0;
  if (in_fd.fd >= 0 && input.empty()) in_fd.reset();
  while (in_fd.fd >= 0 || out_fd.fd >= 0 || err_fd.fd >= 0) {
    pollfd fds[3];
    nfds_t count = 0;
    Fd* owners[3];
    std::string* sinks[3];
    if (in_fd.fd >= 0) {
      fds[count] = {in_fd.fd, POLLOUT, 0};
      owners[count] = &in_fd;
      sinks[count++] = nullptr;
    }
    if (out_fd.fd >= 0) {
      fds[count] = {out_fd.fd, POLLIN, 0};
      owners[count] = &out_fd;
      sinks[count++] = &out;
    }
    if (err_fd.fd >= 0) {
      fds[count] = {err_fd.fd, POLLIN, 0};
      owners[count] = &err_fd;
      sinks[count++] = &err;
    }
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (sinks[i] == nullptr) {
        // Standard input: a reader that went away simply ends the feeding.
        const ssize_t n = ::write(fds[i].fd, input.data() + written, input.size() - written);
        if (n > 0) {
          written += static_cast<std::size_t>(n);
          if (written == input.size()) owners[i]->reset();
        } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
          owners[i]->reset();
        }
        continue;
      }
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0 && sinks[i] == &out && on_output != nullptr) {
        if (!(*on_output)(std::string_view(buffer, static_cast<std::size_t>(n)))) return ECANCELED;
      } else if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0) {
        owners[i]->reset();
      } else if (errno != EINTR && errno != EAGAIN) {
        return errno;
      }
    }
  }
  return 0;
}

// Keeps SIGPIPE from ending the process while this thread writes to a child's pipe; a
// signal raised meanwhile is consumed before the old mask comes back.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&pipe_set_);
    sigaddset(&pipe_set_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_set_, &old_mask_);
  }
  ~SigpipeBlock() {
    if (!was_pending_) {
      const timespec zero{0, 0};
      while (sigtimedwait(&pipe_set_, nullptr, &zero) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;

 private:
  sigset_t pipe_set_;
  sigset_t old_mask_;
  bool was_pending_ = false;
};

// Waits for `pid`; true when it exited with status 0. The child stays registered for the
// signal handler until it has ended (while its id cannot be reused), then is reaped.
bool wait_succeeded(pid_t pid, int signal_slot) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0) {
    if (errno != EINTR) break;
  }
  forget_child_on_signal(signal_slot);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Blocks SIGINT, SIGTERM and SIGHUP in this thread while a child is started and registered,
// so that the handler never runs between the two; a signal raised meanwhile arrives after.
class TerminationBlock {
 public:
  TerminationBlock() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP})
      sigaddset(&set, signal_number);
    pthread_sigmask(SIG_BLOCK, &set, &old_mask_);
  }
  ~TerminationBlock() { pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr); }
  TerminationBlock(const TerminationBlock&) = delete;
  TerminationBlock& operator=(const TerminationBlock&) = delete;

  // The mask from before, which the child gets.
  const sigset_t& old_mask() const { return old_mask_; }

 private:
  sigset_t old_mask_;
};

// Starts git with its outputs on the two pipes, registered to be ended on a termination signal
// (`signal_slot`); returns the errno of a failed start, or 0.
int spawn_git(const std::string& repo, const std::vector<std::string>& args,
              char* const* environment, Pipe* in_pipe, Pipe& out_pipe, Pipe& err_pipe, pid_t& pid,
              int& signal_slot) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>("git"));
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  int rc = posix_spawn_file_actions_init(&actions);
  if (rc != 0) return rc;
  rc = posix_spawn_file_actions_addchdir_np(&actions, repo.c_str());
  if (rc == 0) {
    rc = in_pipe != nullptr
             ? posix_spawn_file_actions_adddup2(&actions, in_pipe->read_end.fd, 0)
             : posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions, out_pipe.write_end.fd, 1);
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions, err_pipe.write_end.fd, 2);
  // Nothing beyond the three standard streams reaches git, whatever the caller has open.
  if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // git gets the default SIGPIPE action even if this process ignores it.
  posix_spawnattr_t attributes;
  if (rc == 0) rc = posix_spawnattr_init(&attributes);
  if (rc == 0) {
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    rc = posix_spawnattr_setsigdefault(&attributes, &defaults);
    TerminationBlock block;
    if (rc == 0) rc = posix_spawnattr_setsigmask(&attributes, &block.old_mask());
    if (rc == 0)
      rc = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (rc == 0) rc = ::posix_spawnp(&pid, "git", &actions, &attributes, argv.data(), environment);
    if (rc == 0) signal_slot = end_on_signal(pid);
    posix_spawnattr_destroy(&attributes);
  }
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

std::string join_args(const std::vector<std::string>& args) {
  std::string out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += " ";
    out += args[i];
  }
  return out;
}

GitOutcome run_git_impl(const GitRunner& runner, const std::vector<std::string>& args,
                        const std::string_view* input, const OutputSink* on_output) {
  // A missing or unusable root is reported as the start failure it would cause.
  struct stat info;
  if (::stat(runner.repo.c_str(), &info) != 0) return GitStartFailure{os_error(errno)};
  if (!S_ISDIR(info.st_mode)) return GitStartFailure{os_error(ENOTDIR)};

  Pipe in_pipe;
  Pipe out_pipe;
  Pipe err_pipe;
  if (input != nullptr) {
    if (int e = open_pipe(in_pipe); e != 0) return GitStartFailure{os_error(e)};
    ::fcntl(in_pipe.write_end.fd, F_SETFL, O_NONBLOCK);
  }
  if (int e = open_pipe(out_pipe); e != 0) return GitStartFailure{os_error(e)};
  if (int e = open_pipe(err_pipe); e != 0) return GitStartFailure{os_error(e)};

  std::shared_ptr<const GitEnvironment> environment = runner.environment;
  if (environment == nullptr) environment = make_git_environment(environ);
  pid_t pid = 0;
  int signal_slot = -1;
  if (int e =
          spawn_git(runner.repo, args, environment->pointers.data(),
                    input != nullptr ? &in_pipe : nullptr, out_pipe, err_pipe, pid, signal_slot);
      e != 0)
    return GitStartFailure{os_error(e)};
  in_pipe.read_end.reset();
  out_pipe.write_end.reset();
  err_pipe.write_end.reset();

  std::string out;
  std::string err;
  int drain_error = 0;
  if (input != nullptr) {
    SigpipeBlock guard;
    drain_error =
        drain(in_pipe.write_end, *input, out_pipe.read_end, out, on_output, err_pipe.read_end, err);
  } else {
    drain_error =
        drain(in_pipe.write_end, {}, out_pipe.read_end, out, on_output, err_pipe.read_end, err);
  }
  in_pipe.write_end.reset();
  // Closing the pipes first lets git end (with SIGPIPE) if reading had to stop early.
  out_pipe.read_end.reset();
  err_pipe.read_end.reset();
  const bool succeeded = wait_succeeded(pid, signal_slot);
  if (drain_error != 0) {
    if (!err.empty() && err.back() != '\n') err += "\n";
    err += "failed to read git output: " + os_error_text(drain_error);
    return GitCommandFailure{std::move(err)};
  }
  if (!succeeded) return GitCommandFailure{std::move(err)};
  return GitSuccess{std::move(out)};
}

}  // namespace

GitOutcome run_git_raw(const GitRunner& runner, const std::vector<std::string>& args) {
  return run_git_impl(runner, args, nullptr, nullptr);
}

GitOutcome run_git_streaming(const GitRunner& runner, const std::vector<std::string>& args,
                             std::string_view input, const OutputSink& on_output) {
  return run_git_impl(runner, args, &input, &on_output);
}

Result<std::string> run_git_bytes(const GitRunner& runner, const std::vector<std::string>& args) {
  GitOutcome outcome = run_git_raw(runner, args);
  if (auto* start = std::get_if<GitStartFailure>(&outcome))
    return Error::wrap("failed to run git " + shown_path(join_args(args)), start->os_error);
  if (auto* failed = std::get_if<GitCommandFailure>(&outcome)) {
    const std::string text = decode_utf8_lossy(failed->stderr_bytes);
    return Error{
        "git " + shown_path(join_args(args)) + " failed: " + shown_message_text(trim_ws(text)), {}};
  }
  return std::move(std::get<GitSuccess>(outcome).stdout_bytes);
}

Result<std::string> run_git(const GitRunner& runner, const std::vector<std::string>& args) {
  Result<std::string> bytes = run_git_bytes(runner, args);
  if (!bytes) return bytes;
  return decode_utf8_lossy(*bytes);
}

}  // namespace velquorin
