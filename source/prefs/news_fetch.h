// Fetching the maker's news into the parent page's data container.
#pragma once

#include "c4d.h"

// The key of the first news line in the parent page's data container; the lines follow it.
inline constexpr Int32 PARENTPAGE_NEWSITEM = 2002;

// Fetches the news page and stores each list item as a String under PARENTPAGE_NEWSITEM and the
// keys after it. A failed fetch or a page without a complete item stores nothing; keys beyond the
// last item stored are left as they are.
void FetchNewsItems(BaseContainer& container);
