// The numbers of a text point line: each is read after skipping blanks and tabs and must consume at
// least one character before the line's end.
#pragma once

#include "c4d.h"

// A decimal floating-point number: optional sign, digits with an optional decimal point (a full
// stop), an optional exponent. Not read: hexadecimal, "inf", "nan", and numbers beyond the range of
// a double. cursor moves past the number when it was read.
Bool ReadDecimal(const Char*& cursor, const Char* end, Float64& value);
// A base-10 integer with an optional sign; it ends at the first character that is not a digit (so a
// fraction ends at its point). Values beyond 64 bits saturate.
Bool ReadInteger(const Char*& cursor, const Char* end, Int64& value);
