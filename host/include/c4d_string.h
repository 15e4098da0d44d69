// Text and file names of the host SDK.
#pragma once

#include <string>
#include <string_view>

#include "c4d_types.h"

enum class STRINGENCODING : Int32 { XBIT = 0, UTF8 = 1 };

namespace maxon {

// Host text: UTF-8 held in a std::string.
class String {
 public:
  String() = default;
  String(const char* text) : text_(text ? text : "") {}  // NOLINT(google-explicit-constructor)
  String(std::string text) : text_(std::move(text)) {}   // NOLINT(google-explicit-constructor)
  String(std::string_view text) : text_(text) {}         // NOLINT(google-explicit-constructor)

  static String IntToString(Int64 value);
  // intDigits: least number of integer digits, padded with fillChar (-1: as needed).
  // fracDigits >= 0: exactly that many digits after the point; negative: at most -fracDigits digits
  // with trailing zeros (and a bare point) removed. exponent: scientific notation.
  static String FloatToString(Float value, Int intDigits = -1, Int fracDigits = -1, Bool exponent = false,
                              char fillChar = ' ');

  Bool IsEmpty() const { return text_.empty(); }
  Bool IsPopulated() const { return !text_.empty(); }
  Int GetLength() const { return static_cast<Int>(text_.size()); }

  // The host's integer parsing: optional blanks and sign, then decimal digits. Text that is not a
  // whole number gives 0 and sets *error.
  Int32 ToInt32(Bool* error = nullptr) const;
  Int64 ToInt64(Bool* error = nullptr) const;
  Float ToFloat(Bool* error = nullptr) const;

  // A zero-terminated copy in host memory; the caller frees it with DeleteMem. nullptr without memory.
  // XBIT: in the system's code set, the one its locale names (UTF-8 where that is the POSIX locale's
  // ASCII); characters the code set does not have become '?'.
  Char* GetCStringCopy(STRINGENCODING encoding = STRINGENCODING::UTF8) const;
  // Replaces the text with count bytes of cstr (count < 0: up to its terminating zero), read in the
  // given encoding (XBIT: the system's code set, see GetCStringCopy).
  void SetCString(const Char* cstr, Int count = -1, STRINGENCODING encoding = STRINGENCODING::XBIT);

  String ToLower() const;
  Bool StartsWith(const String& prefix) const { return text_.starts_with(prefix.text_); }
  Bool EndsWith(const String& suffix) const { return text_.ends_with(suffix.text_); }

  String operator+(const String& other) const { return String(text_ + other.text_); }
  String& operator+=(const String& other) {
    text_ += other.text_;
    return *this;
  }
  bool operator==(const String& other) const = default;
  auto operator<=>(const String& other) const = default;

  const std::string& GetStdString() const { return text_; }
  const char* GetCString() const { return text_.c_str(); }

 private:
  std::string text_;
};

inline String operator+(const char* a, const String& b) {
  return String(a) + b;
}

}  // namespace maxon

using String = maxon::String;

enum class FILESELECTTYPE : Int32 { ANYTHING = 0, IMAGES = 1, SCENES = 2 };
enum class FILESELECT : Int32 { LOAD = 0, SAVE = 1, DIRECTORY = 2 };

// A path in the file system.
class Filename {
 public:
  Filename() = default;
  Filename(const String& path) : path_(path) {}  // NOLINT(google-explicit-constructor)
  Filename(const char* path) : path_(path) {}    // NOLINT(google-explicit-constructor)

  String GetString() const { return path_; }
  Bool IsPopulated() const { return path_.IsPopulated(); }
  Bool IsEmpty() const { return path_.IsEmpty(); }
  // The suffix without its dot; empty when the file part has none.
  String GetSuffix() const;
  void SetSuffix(const String& suffix);
  void ClearSuffix();
  // The last component of the path.
  Filename GetFile() const;
  // The path without its last component.
  Filename GetDirectory() const;
  // Joins two paths with one separator.
  Filename operator+(const Filename& other) const;
  Filename& operator+=(const Filename& other) { return *this = *this + other; }
  bool operator==(const Filename& other) const = default;

  // Asks the user for a file to load or save or for a folder, titled `title`; the answer becomes this
  // file name. False when the user cancels (the name then stays as it was).
  Bool FileSelect(FILESELECTTYPE type, FILESELECT flags, const String& title,
                  const String& forceSuffix = String());

 private:
  String path_;
};
