// Running the host application as a user does, from a test.
#pragma once

#include <string>

namespace testapp {

// Runs the host application with the arguments (shell words); answers its wait status and its
// output (stdout and stderr together).
int RunHostApp(const std::string& arguments, std::string* output);
// The same, ended after seconds (the wait status of timeout then exits 124).
int RunHostAppFor(int seconds, const std::string& arguments, std::string* output);

}  // namespace testapp
