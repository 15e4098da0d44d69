// Runs a command and writes what it cost as one line, "wall user system peak": seconds to the
// microsecond and the peak resident set in kilobytes.
//   measure_process OUT COMMAND [ARGUMENTS...]
// The command's own output goes to /dev/null. The exit status is the command's (127 when it cannot be
// started). A process's CPU seconds are read from the kernel's accounting of the child, which keeps
// microseconds, where the usual time tool prints hundredths: too coarse for a run of half a second.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace {

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

[[noreturn]] void RunCommand(char** command) {
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
  }
  execvp(command[0], command);
  _exit(127);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUT COMMAND [ARGUMENTS...]\n", argv[0]);
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) return 127;
  if (child == 0) RunCommand(argv + 2);
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return 127;
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) return 127;
  std::fprintf(out, "%.6f %.6f %.6f %ld\n", wall.count(), Seconds(usage.ru_utime), Seconds(usage.ru_stime),
               usage.ru_maxrss);
  std::fclose(out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
