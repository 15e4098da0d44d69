/*
 * Finds where the preferences live from the environment, loads them into the world container when
 * constructed, and keeps a copy of what was loaded. Save writes only when the world container
 * differs from that copy. A file that fails to load is renamed aside first, so a later save cannot
 * overwrite it.
 */
#include "preferences_file.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include "host/hostctl.h"

std::optional<std::filesystem::path> PreferencesFile::Location() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // An empty XDG_CONFIG_HOME counts as unset, so HOME is tried next.
  if (config && *config) return std::filesystem::path(config) / "sparvo-host" / "preferences";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".config" / "sparvo-host" / "preferences";
  return std::nullopt;
}

PreferencesFile::PreferencesFile() : path_(Location()) {
  if (!path_) return;
  std::string error;
  if (!hostctl::LoadWorldPreferences(path_->string(), &error)) {
    // Kept aside, so that saving the new preferences does not destroy what the file still holds.
    std::filesystem::path aside = *path_;
    aside += ".unreadable";
    std::error_code ec;
    std::filesystem::rename(*path_, aside, ec);
    std::cerr << "sparvo-host: " << error << "; starting with empty preferences"
              << (ec ? std::string() : " (the file is kept as " + aside.string() + ")") << "\n";
  }
  if (const BaseContainer* world = GetWorldContainerInstance()) loaded_ = *world;
}

bool PreferencesFile::Save() const {
  const BaseContainer* world = GetWorldContainerInstance();
  // A missing location, a missing world container or unchanged preferences all mean there is
  // nothing to write, and that counts as success.
  if (!path_ || !world || *world == loaded_) return true;
  std::string error;
  if (hostctl::SaveWorldPreferences(path_->string(), &error)) return true;
  std::cerr << "sparvo-host: " << error << "\n";
  return false;
}
