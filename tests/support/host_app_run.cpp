#include "host_app_run.h"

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

}  // namespace testapp
