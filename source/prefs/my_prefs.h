// The product's page in the host's preferences, below the maker's parent page: the version, a free
// text, the memory figures and the update check. Its values live in the world preferences.
#pragma once

#include "c4d.h"

inline constexpr Int32 kMyPrefsId = 1039916;

// The elements of the page (description "halcyra_prefs").
enum : Int32 {
  PREFS_VERSION = 1000,
  PREFS_TEXTFIELD = 1002,
  PREFS_CHECKUPDATE = 1007,
  PREFS_MEMORY = 1008,
};

// Where the page keeps each text in its preference container.
enum : Int32 {
  kPrefsTextFieldKey = 1001,
  kPrefsVersionKey = 1002,
  kPrefsMemoryKey = 1004,
};

class MyPrefs : public PrefsDialogObject {
 public:
  static NodeData* Alloc();

  ~MyPrefs() override = default;
  Bool Init(GeListNode* node) override;
  Bool Message(GeListNode* node, Int32 type, void* data) override;
  Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
  Bool GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags) override;
  Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags) override;
  Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                    const BaseContainer* itemdesc) override;
  Bool InitValues(const DescID& id, Description* description = nullptr) override;
};

// The page's container in the world preferences, made empty when there is none yet; nullptr when
// the host has no world preferences.
BaseContainer* GetPrefsContainer();
