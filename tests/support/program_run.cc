// SPDX-License-Identifier: MIT
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace pithy::testing {
namespace {

// 4 MiB. The size is checked before each append, so the last chunk may pass it. Later output is
// still read but dropped, so that the program never blocks on a full pipe.
constexpr std::size_t outputLimit = 4 << 20;

// argv is made before the fork: the child of a process with threads may not allocate.
[[noreturn]] void startChild(char* const* argv, const std::filesystem::path& folder, const HostUser* user,
                             int keysIn, int outputOut, const std::vector<std::string>& environment) {
  ::signal(SIGPIPE, SIG_DFL);  // as a shell would start it
  // putenv keeps the pointer itself, not a copy; the entries belong to the caller's options and
  // stay in place until exec.
  for (const std::string& entry : environment) ::putenv(const_cast<char*>(entry.c_str()));
  ::dup2(keysIn, STDIN_FILENO);
  ::dup2(outputOut, STDOUT_FILENO);
  ::dup2(outputOut, STDERR_FILENO);
  // The folder is entered before the user changes, so it is reached with the rights of the test
  // itself. 126 and 127 follow the shell's convention: could not be started, and not found.
  if (::chdir(folder.c_str()) != 0) ::_exit(126);
  if (user != nullptr && !becomeUser(*user)) ::_exit(126);
  ::execv(argv[0], argv);
  ::_exit(127);
}

}  // namespace

// A line feed ends a line and does not start another: "a\n\nb\n" gives "a", "" and "b". A last
// line without a line feed counts too.
std::vector<std::string> ProgramRun::lines() const {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    out.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

bool ProgramRun::reportsRuntimeError(int number) const {
  const std::string report = "Runtime error " + std::to_string(number);
  for (const std::string& line : lines()) {
    // The number must end the line or be followed by a blank, so that asking for error 2 does not
    // match "Runtime error 20".
    if (line.compare(0, report.size(), report) == 0 &&
        (line.size() == report.size() || line[report.size()] == ' ')) {
      return true;
    }
  }
  return false;
}

ProgramRun runProgram(const std::string& program, const std::filesystem::path& folder,
                      const ProgramOptions& options) {
  int keys[2];
  int output[2];
  // Close-on-exec keeps these ends out of programs that other threads start meanwhile. A stray
  // copy of a write end would hold back the end of file that the program or this reader waits for.
  // When no pipe can be made, the default result comes back, with exit code -1.
  if (::pipe2(keys, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) return {};
  // A program that ends before it reads its keys must not take the test with it.
  ::signal(SIGPIPE, SIG_IGN);
  // The build folder may be out of the unprivileged user's reach; a copy of the program is not.
  const std::optional<HostUser> user = options.user           ? options.user
                                       : options.unprivileged ? std::optional<HostUser>(HostUser{})
                                                              : std::nullopt;
  const std::string path = user ? programForUnprivilegedUser(program) : program;
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0)
    startChild(argv.data(), folder, user ? &*user : nullptr, keys[0], output[1], options.environment);
  ::close(keys[0]);
  ::close(output[1]);
  // The keys are few; the pipe holds them all at once.
  if (!options.keys.empty()) (void)!::write(keys[1], options.keys.data(), options.keys.size());
  ::close(keys[1]);

  ProgramRun run;
  const auto limit = start + std::chrono::duration<double>(options.timeLimitSeconds);
  bool outputOpen = true;
  int status = 0;
  bool exited = false;
  // Each round takes at most one chunk of output, then looks whether the child has ended, then
  // checks the time limit and killWhen. Reading while waiting matters: a program that fills the
  // pipe would otherwise never end.
  while (!exited) {
    if (outputOpen) {
      pollfd p{output[0], POLLIN, 0};
      // The wait sets the pace of the loop: 1 ms when killWhen must be asked often, 20 ms
      // otherwise.
      if (::poll(&p, 1, options.killWhen ? 1 : 20) > 0) {
        char buffer[65536];
        const ssize_t n = ::read(output[0], buffer, sizeof buffer);
        if (n > 0 && run.output.size() < outputLimit) run.output.append(buffer, static_cast<std::size_t>(n));
        // End of file only means that the write ends are closed; the program may still be running.
        // From here the loop sleeps instead, since poll would return at once every time.
        if (n == 0) outputOpen = false;
      }
    } else {
      ::usleep(1000);
    }
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) {
      exited = true;
      break;
    }
    const bool overTime = std::chrono::steady_clock::now() > limit;
    if (overTime || (options.killWhen && options.killWhen(child))) {
      // A kill asked for by killWhen leaves timedOut false. In both cases the child is waited for,
      // so no zombie stays, and the status tells which signal ended it.
      run.timedOut = overTime;
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      exited = true;
    }
  }
  // Whatever is left in the pipe after the end (often all of it: a program whose output is not a
  // screen writes its last screen as it ends). A signal of another child must not cut it short.
  for (;;) {
    char buffer[65536];
    const ssize_t n = ::read(output[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (run.output.size() < outputLimit) run.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(output[0]);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Just one of the two applies: a program ended by a signal keeps exit code -1, and one that
  // exits keeps signal 0.
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

// Goes through the links in /proc/<pid>/fd until one's target ends in the name, then takes the
// number after "pos:" in the matching fdinfo file.
std::optional<long long> readPosition(int pid, std::string_view name) {
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    // A descriptor closed since the listing makes read_symlink fail; it is passed over like one of
    // another name.
    if (error || target.size() < name.size() ||
        target.compare(target.size() - name.size(), name.size(), name) != 0) {
      continue;
    }
    const std::string info =
        readFile("/proc/" + std::to_string(pid) + "/fdinfo/" + entry.path().filename().string());
    const std::size_t pos = info.find("pos:");
    if (pos != std::string::npos) return std::stoll(info.substr(pos + 4));
  }
  return std::nullopt;
}

std::vector<ProgramRun> runProgramsSideBySide(const std::vector<ProgramJob>& jobs, unsigned atOnce) {
  // Sized before the threads start, so each worker writes only its own elements without a lock,
  // and results stand in the order of the jobs.
  std::vector<ProgramRun> runs(jobs.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < std::min<std::size_t>(atOnce, jobs.size()); ++w) {
    workers.emplace_back([&] {
      // The atomic counter hands each index to one worker, which takes another job as soon as its
      // last one ends. With 40 jobs and 32 workers, the first 8 to finish take the rest.
      for (std::size_t i = next++; i < jobs.size(); i = next++) {
        runs[i] = runProgram(jobs[i].program, jobs[i].folder, jobs[i].options);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  return runs;
}

}  // namespace pithy::testing
