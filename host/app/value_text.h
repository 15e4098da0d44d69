// Parameter values as command-line text.
#pragma once

#include <string>

#include "c4d.h"

// The value as text: numbers as written, Bools as true/false, vectors as x,y,z.
std::string ValueText(const GeData& value);
// Reads text as a value of the given kind (DA_NIL: guessed from the text). False when it does not fit.
bool ParseValueText(const std::string& text, Int32 kind, GeData* value);
