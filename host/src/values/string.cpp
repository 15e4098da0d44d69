/*
 * Converts numbers to and from host strings and splits and joins slash-separated file paths.
 * Number formatting goes through snprintf into a fixed buffer and then trims and pads the text.
 * Integer parsing trims whitespace and requires the whole text to be a number, while float parsing
 * accepts any leading number. The path methods share two helpers that find the file part after the
 * last '/' and the suffix dot within it, so GetSuffix, ClearSuffix and SetSuffix agree on what
 * counts as a suffix.
 */
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "c4d_memory.h"
#include "c4d_string.h"

namespace maxon {

String String::IntToString(Int64 value) {
  return String(std::to_string(value));
}

namespace {

std::string FixedDigits(Float value, int digits, Bool exponent) {
  // 400 bytes hold the widest fixed output FloatToString can ask for: up to 309 integer digits of
  // a double, a sign, a point and at most 30 fraction digits.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, exponent ? "%.*e" : "%.*f", digits, value);
  return buffer;
}

// Only text with a point is trimmed, so "100" keeps its zeros. In exponent form only the mantissa
// is trimmed: "1.500000e+02" becomes "1.5e+02", and "2.000" becomes "2".
void StripTrailingZeros(std::string& text) {
  const size_t point = text.find('.');
  if (point == std::string::npos) return;
  const size_t expPos = text.find_first_of("eE");
  std::string exponentPart = expPos == std::string::npos ? "" : text.substr(expPos);
  std::string mantissa = expPos == std::string::npos ? text : text.substr(0, expPos);
  while (!mantissa.empty() && mantissa.back() == '0')
    mantissa.pop_back();
  if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
  text = mantissa + exponentPart;
}

}  // namespace

String String::FloatToString(Float value, Int intDigits, Int fracDigits, Bool exponent, char fillChar) {
  if (std::isnan(value)) return String("nan");
  if (std::isinf(value)) return String(value < 0 ? "-inf" : "inf");
  // A negative fracDigits asks for trailing zeros to be stripped. Its magnitude, capped at 30, is
  // the number of places, and -1 means six.
  const int digits = static_cast<int>(std::min<Int>(fracDigits < 0 ? -fracDigits : fracDigits, 30));
  // Automatic fraction digits keep up to six places.
  const int shown = fracDigits == -1 ? 6 : digits;
  std::string text = FixedDigits(value, shown, exponent);
  if (fracDigits < 0) StripTrailingZeros(text);
  // Stripping can leave a bare negative zero: -0.0000001 with fracDigits -1 prints "-0.000000",
  // which is trimmed to "-0" and then shown as "0".
  if (text == "-0") text = "0";
  // Padding goes after any sign and counts only the digits before the point or exponent. For
  // example, -5.25 with intDigits 3 and fillChar '0' has one digit present and becomes "-005.25".
  if (intDigits > 0) {
    const size_t start = text[0] == '-' ? 1 : 0;
    const size_t point = std::min(text.find_first_of(".eE"), text.size());
    const Int present = static_cast<Int>(point - start);
    if (present < intDigits) text.insert(start, static_cast<size_t>(intDigits - present), fillChar);
  }
  return String(std::move(text));
}

Int64 String::ToInt64(Bool* error) const {
  const char* begin = text_.c_str();
  const char* end = begin + text_.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(*begin)))
    ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(end[-1])))
    --end;
  // std::from_chars rejects a leading '+', so it is skipped here. " +42 " parses as 42, while
  // "42x", "" or an out-of-range value fail and return 0.
  if (begin < end && *begin == '+') ++begin;
  Int64 value = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  const Bool failed = begin == end || ec != std::errc() || ptr != end;
  if (error) *error = failed;
  return failed ? 0 : value;
}

Int32 String::ToInt32(Bool* error) const {
  Bool failed = false;
  const Int64 value = ToInt64(&failed);
  if (!failed && (value < std::numeric_limits<Int32>::min() || value > std::numeric_limits<Int32>::max()))
    failed = true;
  if (error) *error = failed;
  return failed ? 0 : static_cast<Int32>(value);
}

Float String::ToFloat(Bool* error) const {
  const char* begin = text_.c_str();
  char* end = nullptr;
  // strtod skips leading whitespace and stops at the first character that cannot continue the
  // number, so "3.5abc" gives 3.5 without an error; only text with no number at its start fails.
  const Float value = std::strtod(begin, &end);
  const Bool failed = end == begin;
  if (error) *error = failed;
  return failed ? 0.0 : value;
}

String String::ToLower() const {
  std::string lower = text_;
  // Each byte is passed as unsigned char so that bytes above 127 do not reach std::tolower as
  // negative values.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return String(std::move(lower));
}

}  // namespace maxon

namespace {

size_t FileStart(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

// Position of the suffix dot in the file part, or npos.
size_t SuffixDot(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  // A dot in a directory part ("a.b/c") or at the very start of the file part (".rc") is no suffix
  // dot.
  if (dot == std::string::npos || dot < FileStart(path) || dot == FileStart(path)) return std::string::npos;
  return dot;
}

}  // namespace

String Filename::GetSuffix() const {
  const std::string& path = path_.GetStdString();
  const size_t dot = SuffixDot(path);
  return dot == std::string::npos ? String() : String(path.substr(dot + 1));
}

void Filename::ClearSuffix() {
  const std::string& path = path_.GetStdString();
  const size_t dot = SuffixDot(path);
  if (dot != std::string::npos) path_ = String(path.substr(0, dot));
}

void Filename::SetSuffix(const String& suffix) {
  ClearSuffix();
  // An empty suffix leaves the path with its suffix removed and no trailing dot.
  if (suffix.IsPopulated()) path_ = path_ + "." + suffix;
}

Filename Filename::GetFile() const {
  const std::string& path = path_.GetStdString();
  return Filename(String(path.substr(FileStart(path))));
}

Filename Filename::GetDirectory() const {
  const std::string& path = path_.GetStdString();
  const size_t start = FileStart(path);
  // A path with no slash has no directory; "/x" gives "/", and "a/b/c" gives "a/b".
  if (start == 0) return Filename();
  return Filename(String(start == 1 ? std::string("/") : path.substr(0, start - 1)));
}

Filename Filename::operator+(const Filename& other) const {
  const std::string& a = path_.GetStdString();
  const std::string& b = other.path_.GetStdString();
  // Exactly one slash ends up between the two parts: "a/" joined with "/b", "a" with "/b" and "a"
  // with "b" all give "a/b". An empty side returns the other unchanged.
  if (a.empty()) return other;
  if (b.empty()) return *this;
  const Bool aSlash = a.back() == '/';
  const Bool bSlash = b.front() == '/';
  if (aSlash && bSlash) return Filename(String(a + b.substr(1)));
  if (aSlash || bSlash) return Filename(String(a + b));
  return Filename(String(a + "/" + b));
}
