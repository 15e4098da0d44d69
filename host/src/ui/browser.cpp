// The system browser: the host records the addresses it is asked to open and opens none.
#include "c4d_general.h"
#include "host/hostctl.h"

namespace {
std::vector<std::string> g_openedUrls;
std::function<void(const std::string&)> g_sink;
}  // namespace

Bool GeOpenHTML(const String& webaddress) {
  g_openedUrls.push_back(webaddress.GetStdString());
  if (g_sink) g_sink(g_openedUrls.back());
  return true;
}

namespace hostctl {

const std::vector<std::string>& OpenedUrls() {
  return g_openedUrls;
}

void ClearOpenedUrls() {
  g_openedUrls.clear();
}

void SetOpenedUrlSink(std::function<void(const std::string&)> sink) {
  g_sink = std::move(sink);
}

}  // namespace hostctl
