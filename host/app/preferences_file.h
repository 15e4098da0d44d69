// The host application's preferences file: the world preferences from one run to the next.
#pragma once

#include <filesystem>
#include <optional>

#include "c4d.h"

class PreferencesFile {
 public:
  // Reads the file into the world preferences (a first start has none); says on stderr when it
  // cannot be read and starts with empty preferences.
  PreferencesFile();
  // Writes the world preferences when they changed during the run; false (said on stderr) when the
  // file cannot be written.
  bool Save() const;

 private:
  // $XDG_CONFIG_HOME/sparvo-host/preferences, or ~/.config/sparvo-host/preferences; none without
  // either variable.
  static std::optional<std::filesystem::path> Location();

  std::optional<std::filesystem::path> path_;
  BaseContainer loaded_;
};
