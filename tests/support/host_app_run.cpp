#include "host_app_run.h"

#include <cstdio>

namespace testapp {

int RunHostApp(const std::string& arguments, std::string* output) {
  const std::string command = std::string(SPARVO_HOST_APP) + " " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[512];
  for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
    output->append(buffer, n);
  return ::pclose(pipe);
}

}  // namespace testapp
