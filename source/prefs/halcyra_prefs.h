// The maker's shared parent page in the host's preferences: support links and the maker's news. The
// first of the maker's products to start provides it.
#pragma once

#include "c4d.h"
#include "prefs/news_fetch.h"

inline constexpr Int32 kHalcyraPrefsId = 1050198;

// The elements of the page. The site button comes with the host's description that the page loads.
enum : Int32 {
  PARENTPAGE_VISITSITE = 10017,
  PARENTPAGE_TICKET = 1234,
  PARENTPAGE_HELPDESK = 1235,
  PARENTPAGE_CHECKNEWS = 1236,
  PARENTPAGE_NEWSGROUP = 2000,
};

class HalcyraObject : public PrefsDialogObject {
 public:
  static NodeData* Alloc();

  ~HalcyraObject() override = default;
  Bool Init(GeListNode* node) override;
  Bool Message(GeListNode* node, Int32 type, void* data) override;
  Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
};
