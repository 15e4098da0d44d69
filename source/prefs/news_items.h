// The list items of the maker's news page.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

struct NewsLimits {
  size_t maxItems;
  size_t maxTotalBytes;
};
// A page may hold many items whose texts overlap (each runs to the first "</li>" after it): the list
// ends before it would exceed these.
inline constexpr NewsLimits kNewsLimits{1000, size_t{1} << 20};

// The raw text of each "<li>" up to the next "</li>", in order. The search for the next item resumes
// five characters after the previous item's start, inside that item, so the inner item of a nested
// list comes again as the next item. An item without "</li>" ends the list.
std::vector<std::string_view> ParseNewsItems(std::string_view page, const NewsLimits& limits = kNewsLimits);
