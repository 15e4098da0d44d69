// Running the host application as a user does, from a test.
#pragma once

#include <string>
#include <vector>

namespace testapp {

// Runs the host application with the arguments (shell words); answers its wait status and its
// output (stdout and stderr together).
int RunHostApp(const std::string& arguments, std::string* output);
// The same, ended after seconds (the wait status of timeout then exits 124).
int RunHostAppFor(int seconds, const std::string& arguments, std::string* output);

// What a terminal shows of a run: the lines left on the screen, and every state the progress line took
// on the way (each text drawn after the line was cleared).
struct TerminalRun {
  int status = -1;
  std::vector<std::string> screen;
  std::vector<std::string> progress;
};
// Runs the host application with its output on a terminal, as a user runs it.
TerminalRun RunHostAppOnTerminal(const std::string& arguments);

}  // namespace testapp
