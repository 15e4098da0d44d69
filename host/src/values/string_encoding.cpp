// Host text to and from C text in the host's encodings.
#include <cstring>

#include "c4d_memory.h"
#include "c4d_string.h"
#include "values/eight_bit_text.h"

namespace maxon {

void String::SetCString(const Char* cstr, Int count, STRINGENCODING encoding) {
  text_.clear();
  if (!cstr) return;
  // A negative count takes the text up to its terminating zero. Only XBIT input goes through the
  // eight-bit conversion; every other encoding copies the bytes as they are.
  const std::string_view bytes(cstr, count < 0 ? std::strlen(cstr) : static_cast<size_t>(count));
  if (encoding != STRINGENCODING::XBIT) {
    text_.assign(bytes);
    return;
  }
  text_ = hostvalues::HostTextFromEightBit(bytes);
}

Char* String::GetCStringCopy(STRINGENCODING encoding) const {
  const std::string bytes =
      encoding == STRINGENCODING::XBIT ? hostvalues::EightBitFromHostText(text_) : text_;
  // The extra Char holds the terminating zero, which memcpy copies along from c_str().
  Char* copy = NewMem<Char>(static_cast<Int>(bytes.size()) + 1);
  if (!copy) return nullptr;
  std::memcpy(copy, bytes.c_str(), bytes.size() + 1);
  return copy;
}

}  // namespace maxon
