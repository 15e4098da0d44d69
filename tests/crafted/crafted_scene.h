// Crafted scene files of the shapes an attacker reaches for: a chain of objects each under the one
// before, one parent with very many children, and one object whose container holds very many entries.
// Every object is a null object named after its index in the file.
// They are written value by value through the host's scene stream, so they stay valid scene files
// whatever the stream keeps in memory.
#pragma once

#include <string>

#include "c4d.h"

namespace craftedscene {

enum class Shape {
  Deep,     // object i lies under object i - 1
  Wide,     // object 0 on top, every other object directly under it
  Entries,  // one object whose container holds `count` distinct ids (nil values)
};

// Writes the scene file; `count` is the number of objects (Deep, Wide) or of entries (Entries). False
// when the file cannot be written.
Bool Write(const std::string& path, Shape shape, Int32 count);

// The shape named "deep", "wide" or "entries"; false for any other name.
Bool ParseShape(const std::string& name, Shape* shape);

}  // namespace craftedscene
