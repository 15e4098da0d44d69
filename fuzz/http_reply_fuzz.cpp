// Fuzzes what the maker's servers send: the version reply of the update check and the news page.
// Both see the reply as the HTTP fetch hands it on: the bytes up to the first NUL.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "prefs/news_items.h"
#include "prefs/version_compare.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The version parse agrees with the number strtod reads, clamped to the Int32 range.
void CheckVersion(const std::string& reply) {
  const Int32 hundredths = VersionHundredths(reply.c_str());
  const double value = std::strtod(reply.c_str(), nullptr) * 100.0;
  if (std::isnan(value)) {
    Check(hundredths == 0);
  } else if (value >= 2147483647.0) {
    Check(hundredths == std::numeric_limits<Int32>::max() || hundredths == 2147483647);
  } else if (value <= -2147483648.0) {
    Check(hundredths == std::numeric_limits<Int32>::min());
  } else {
    Check(hundredths == static_cast<Int32>(value));
  }
  Check(IsNewerVersion(reply.c_str(), "2.55") == (static_cast<float>(hundredths) > 254.0f));
  IsNewerVersion(reply.c_str(), "2.51");
}

// Every item lies in the page behind a "<li>" and holds no "</li>"; the limits hold, and tighter
// limits give a front part of the same list.
void CheckNews(std::string_view page) {
  const std::vector<std::string_view> items = ParseNewsItems(page);
  size_t total = 0;
  for (const std::string_view item : items) {
    Check(item.data() >= page.data() + 4 && item.data() + item.size() <= page.data() + page.size());
    Check(std::string_view(item.data() - 4, 4) == "<li>");
    Check(item.find("</li>") == std::string_view::npos);
    Check(std::string_view(item.data() + item.size(), 5) == "</li>");
    total += item.size();
  }
  Check(items.size() <= kNewsLimits.maxItems && total <= kNewsLimits.maxTotalBytes);
  const std::vector<std::string_view> few = ParseNewsItems(page, {3, 16});
  Check(few.size() <= items.size());
  for (size_t i = 0; i < few.size(); ++i)
    Check(few[i].data() == items[i].data() && few[i].size() == items[i].size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string reply(bytes.c_str());
  CheckVersion(reply);
  CheckNews(reply);
  return 0;
}
