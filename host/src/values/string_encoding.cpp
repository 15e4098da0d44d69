// Host text from C text in the host's encodings.
#include <cstring>

#include "c4d_string.h"

namespace maxon {

void String::SetCString(const Char* cstr, Int count, STRINGENCODING encoding) {
  text_.clear();
  if (!cstr) return;
  const size_t length = count < 0 ? std::strlen(cstr) : static_cast<size_t>(count);
  if (encoding != STRINGENCODING::XBIT) {
    text_.assign(cstr, length);
    return;
  }
  // Latin-1: every byte is the character of that code; the upper half takes two bytes in UTF-8.
  text_.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(cstr[i]);
    if (c < 0x80) {
      text_.push_back(static_cast<char>(c));
    } else {
      text_.push_back(static_cast<char>(0xC0 | (c >> 6)));
      text_.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
}

}  // namespace maxon
