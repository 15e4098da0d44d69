/*
 * Downloads the news page, splits it into list items and writes each one as a host String under
 * consecutive container keys.
 */
#include "prefs/news_fetch.h"

#include <string_view>

#include "net/http_get_text.h"
#include "prefs/names.h"
#include "prefs/news_items.h"

void FetchNewsItems(BaseContainer& container) {
  const String url = String("https://") + kMakerSiteHost + "/news/";
  const std::unique_ptr<char[]> reply = HttpGetText(url.GetCString());
  if (!reply) return;
  // The page is 8-bit text: one character a byte.
  const std::string_view page(reply.get());
  // An empty page leaves the stored lines as they are.
  if (page.empty()) return;
  Int32 key = PARENTPAGE_NEWSITEM;
  for (const std::string_view item : ParseNewsItems(page)) {
    String text;
    // The length is passed explicitly because the views are not zero-terminated.
    text.SetCString(item.data(), static_cast<Int>(item.size()), STRINGENCODING::XBIT);
    container.SetString(key++, text);
  }
}
