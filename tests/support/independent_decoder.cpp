/*
 * Runs a node script with the decoder packages from the package folder and parses its line-based
 * output into a File. Each "header" line fills one map entry and each "point" line one Point.
 * Unavailable tells a test whether the packages are installed, or why not, and should be asked
 * before Decode, which adds a test failure when the script exits non-zero.
 */
#include "independent_decoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace independent {

namespace {

std::filesystem::path PackageDir() {
  return SPARVO_DECODER_PACKAGES;
}

// Wraps the text in single quotes and turns each ' into '\'' so the shell reads the text as one
// word, for example it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs a command and answers what it printed; the exit status goes to *status.
std::string Run(const std::string& command, int* status) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    *status = -1;
    return output;
  }
  std::array<char, 65536> chunk{};
  std::size_t n = 0;
  while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
    output.append(chunk.data(), n);
  *status = ::pclose(pipe);
  return output;
}

}  // namespace

std::string File::Text(const std::string& name) const {
  const auto found = header.find(name);
  return found == header.end() ? std::string("<missing>") : found->second;
}

// Reads whitespace-separated values and answers the one at index, for example "1 2 3" with index 2
// gives 3.
double File::Number(const std::string& name, int index) const {
  std::istringstream values(Text(name));
  double value = 0.0;
  for (int i = 0; i <= index; ++i)
    values >> value;
  return value;
}

// Answers empty only when both packages' package.json files exist. Otherwise it answers the first
// line of unavailable.txt, and when that gives nothing it adds a failure.
std::string Unavailable() {
  const std::filesystem::path dir = PackageDir();
  if (std::filesystem::exists(dir / "node_modules/copc/package.json") &&
      std::filesystem::exists(dir / "node_modules/laz-perf/package.json"))
    return {};
  std::ifstream reason(dir / "unavailable.txt");
  std::string text;
  if (reason && std::getline(reason, text) && !text.empty()) return text;
  ADD_FAILURE() << "the independent decoders are not installed in " << dir
                << " and the set-up left no reason; run the tests through ctest";
  return "not installed";
}

// NODE_PATH points node at the installed packages. stderr is merged so that a rejection message
// carries the script's output.
std::optional<File> Decode(const std::filesystem::path& path) {
  const std::string command = "NODE_PATH=" + ShellQuoted((PackageDir() / "node_modules").string()) +
                              " node " + ShellQuoted(SPARVO_DECODER_SCRIPT) + " " +
                              ShellQuoted(path.string()) + " 2>&1";
  int status = 0;
  const std::string output = Run(command, &status);
  if (status != 0) {
    ADD_FAILURE() << "the independent decoders rejected " << path << ": " << output;
    return std::nullopt;
  }
  File file;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    // The value is the rest of the line after the name, so a value may contain spaces. Lines of
    // other kinds are ignored.
    if (kind == "header") {
      std::string name;
      fields >> name >> std::ws;
      std::getline(fields, file.header[name]);
    } else if (kind == "point") {
      Point p;
      int synthetic = 0;
      fields >> p.x >> p.y >> p.z >> p.xi >> p.yi >> p.zi >> p.red >> p.green >> p.blue >> p.classification >>
          synthetic;
      p.synthetic = synthetic != 0;
      file.points.push_back(p);
    }
  }
  return file;
}

}  // namespace independent
