#include "host_app_run.h"

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace testapp {

namespace {

int RunCommand(const std::string& command, std::string* output) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[512];
  for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
    output->append(buffer, n);
  return ::pclose(pipe);
}

}  // namespace

int RunHostApp(const std::string& arguments, std::string* output) {
  return RunCommand(std::string(SPARVO_HOST_APP) + " " + arguments + " 2>&1", output);
}

int RunHostAppFor(int seconds, const std::string& arguments, std::string* output) {
  return RunCommand(
      "timeout " + std::to_string(seconds) + " " + std::string(SPARVO_HOST_APP) + " " + arguments + " 2>&1",
      output);
}

namespace {

constexpr char kClearLine[] = "\033[K";

// Plays the output as a terminal does: a carriage return goes back to the line's start, a clear
// empties the line from there on, a line feed starts a new line.
void Play(const std::string& output, TerminalRun* run) {
  std::string line;
  bool drawing = false;  // text since the last clear belongs to the progress line
  std::string drawn;
  const auto endDrawing = [&] {
    if (drawing && !drawn.empty()) run->progress.push_back(drawn);
    drawing = false;
    drawn.clear();
  };
  for (size_t i = 0; i < output.size(); ++i) {
    if (output.compare(i, sizeof kClearLine - 1, kClearLine) == 0) {
      endDrawing();
      line.clear();
      drawing = true;
      i += sizeof kClearLine - 2;
    } else if (output[i] == '\r' && i + 1 < output.size() && output[i + 1] == '\n') {
      continue;  // the terminal's end of line, as the line feed below
    } else if (output[i] == '\r') {
      endDrawing();
      line.clear();
    } else if (output[i] == '\n') {
      // A line written after a clear is a line of its own, not a state of the progress line.
      drawing = false;
      drawn.clear();
      run->screen.push_back(line);
      line.clear();
    } else {
      line += output[i];
      if (drawing) drawn += output[i];
    }
  }
  endDrawing();
  if (!line.empty()) run->screen.push_back(line);
}

}  // namespace

TerminalRun RunHostAppOnTerminal(const std::string& arguments) {
  TerminalRun run;
  int terminal = -1;
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child < 0) return run;
  if (child == 0) {
    const std::string command = std::string(SPARVO_HOST_APP) + " " + arguments;
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string output;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(terminal, buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // the child closed the terminal (EIO) or it ended
    }
  }
  ::close(terminal);
  ::waitpid(child, &run.status, 0);
  Play(output, &run);
  return run;
}

}  // namespace testapp
