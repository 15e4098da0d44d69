/*
 * Scans the page for "<li>" and "</li>" pairs and returns views into the page itself, so the page
 * must outlive the result.
 */
#include "prefs/news_items.h"

namespace {
constexpr std::string_view kItemStart = "<li>";
constexpr std::string_view kItemEnd = "</li>";
}  // namespace

std::vector<std::string_view> ParseNewsItems(std::string_view page, const NewsLimits& limits) {
  std::vector<std::string_view> items;
  size_t totalBytes = 0;
  size_t found = page.find(kItemStart);
  while (found != std::string_view::npos && items.size() < limits.maxItems) {
    const size_t start = found + kItemStart.size();
    const size_t end = page.find(kItemEnd, start);
    if (end == std::string_view::npos) break;
    const size_t length = end - start;
    // Written as a subtraction so it cannot wrap, since totalBytes never exceeds the limit. With a
    // 1 MiB limit and 1,048,000 bytes taken, an item longer than 576 bytes ends the list.
    if (length > limits.maxTotalBytes - totalBytes) break;
    totalBytes += length;
    items.push_back(page.substr(start, length));
    found = page.find(kItemStart, start + kItemEnd.size());
  }
  return items;
}
