// Module resources (description files and bitmaps) and the host's bitmap.
#pragma once

#include <vector>

#include "c4d_string.h"

class BaseBitmap {
 public:
  static BaseBitmap* Alloc();
  static void Free(BaseBitmap*& bmp);

  // Sets the size; every pixel becomes black. False without memory or for a negative size.
  Bool Init(Int32 width, Int32 height);
  Int32 GetBw() const { return width_; }
  Int32 GetBh() const { return height_; }
  void GetPixel(Int32 x, Int32 y, UInt16* r, UInt16* g, UInt16* b) const;
  void SetPixel(Int32 x, Int32 y, Int32 r, Int32 g, Int32 b);
  BaseBitmap* GetClone() const;
  // A new bitmap of the area (clipped to the bitmap); nullptr without memory or for an empty area.
  BaseBitmap* GetClonePart(Int32 x, Int32 y, Int32 w, Int32 h) const;

 private:
  Int32 width_ = 0;
  Int32 height_ = 0;
  std::vector<UChar> rgb_;
};

// Where a host icon lies: an area of a bitmap the host keeps.
struct IconData {
  BaseBitmap* bmp = nullptr;
  Int32 x = 0;
  Int32 y = 0;
  Int32 w = 0;
  Int32 h = 0;
};

// Built-in host icons.
enum : Int32 { RESOURCEIMAGE_PICKSESSION = 200000270 };

// Finds a host icon; false when the host has none of that id.
Bool GetIcon(Int32 id, IconData* data);

// The bitmap of a resource file of the module the host is running; the host keeps it. nullptr when
// the file is missing or unreadable.
const BaseBitmap* AutoBitmap(const String& name, Float scale = 1.0);

// The resources of one module: the description files of its res/description folder.
class GeResource {
 public:
  // Loads the resources of the module the host is running. False when its res folder or one of its
  // description files is missing or unreadable.
  Bool Init();
  // Loads the resources of the module folder `path`.
  Bool Init(const Filename& path);
  void Free();
  Bool IsLoaded() const { return loaded_; }

 private:
  Bool loaded_ = false;
  Filename path_;
};
