// The HTTP kit's host settings: where requests connect, which authorities are trusted besides the
// system's, and the time-outs.
#include <mutex>

#include "host/hostctl.h"

namespace {
std::mutex g_settingsMutex;
hostctl::HttpSettings g_settings;
}  // namespace

namespace hostctl {

HttpSettings GetHttpSettings() {
  const std::scoped_lock lock(g_settingsMutex);
  return g_settings;
}

void SetHttpSettings(const HttpSettings& settings) {
  const std::scoped_lock lock(g_settingsMutex);
  g_settings = settings;
}

void ResetHttpSettings() {
  SetHttpSettings(HttpSettings());
}

}  // namespace hostctl
