// What the host keeps beside an object: its caches with the dirty counts they were built at, and its
// tags.
#pragma once

#include "c4d.h"
#include "c4d_basetag.h"

struct ObjectAttachments {
  ObjectAttachments() = default;
  ObjectAttachments(const ObjectAttachments&) = delete;
  ObjectAttachments& operator=(const ObjectAttachments&) = delete;
  ~ObjectAttachments();

  void SetCache(BaseObject* owner, BaseObject* fresh);
  void SetDeformCache(BaseObject* owner, BaseObject* fresh);
  struct DirtyStamp {
    UInt32 matrix = 0;
    UInt32 data = 0;
    UInt32 cache = 0;
  };
  static DirtyStamp StampOf(const BaseObject& owner);
  // Remembers the object's dirty counts: it is clean until it changes again.
  void Stamp(const BaseObject& owner);

  BaseObject* cache = nullptr;        // owned
  BaseObject* deformCache = nullptr;  // owned
  BaseObject* cacheParent = nullptr;  // the generator whose cache holds the object
  Bool cacheBuilt = false;
  DirtyStamp stamp;
  GeListHead tags;
};
