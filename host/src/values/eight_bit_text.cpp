/*
 * Converts text between the host's UTF-8 and the system code set, which is picked once from the
 * process locale and cached under a mutex; hostctl can replace or forget that choice. Conversions
 * go through iconv, with a fallback for each sequence it cannot convert: '?' towards the code set,
 * and the byte's Latin-1 character towards UTF-8. When iconv does not know the code set, text
 * going to it passes through unchanged. Text coming from it is then checked as UTF-8, with stray
 * bytes read as Latin-1.
 */
#include "values/eight_bit_text.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>

#include "host/hostctl.h"

namespace {

constexpr std::string_view kUtf8 = "UTF-8";

std::mutex g_codeSetMutex;
std::optional<std::string> g_chosenCodeSet;

std::string LocaleCodeSet() {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (!locale) return std::string(kUtf8);
  const char* name = nl_langinfo_l(CODESET, locale);
  std::string codeSet = name ? name : "";
  freelocale(locale);
  // A missing name, or the locale name for plain ASCII, counts as UTF-8, so the C locale does not
  // turn non-ASCII names into '?'.
  if (codeSet.empty() || codeSet == "ANSI_X3.4-1968") return std::string(kUtf8);
  return codeSet;
}

// The length of the UTF-8 sequence that starts at text[i], 0 when none does.
size_t Utf8SequenceAt(std::string_view text, size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const size_t length = lead < 0x80             ? 1
                        : (lead & 0xE0) == 0xC0 ? 2
                        : (lead & 0xF0) == 0xE0 ? 3
                        : (lead & 0xF8) == 0xF0 ? 4
                                                : 0;
  // Rejects stray continuation bytes, the overlong leads 0xC0 and 0xC1, sequences cut off by the
  // end of the text and any non-continuation byte inside a sequence. For example, C3 A9 answers 2.
  if (length == 0 || (length == 2 && lead < 0xC2) || i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  return length;
}

void AppendLatin1(std::string& out, unsigned char c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
    return;
  }
  // A Latin-1 byte is its own code point, so 0xE9 becomes C3 A9.
  out.push_back(static_cast<char>(0xC0 | (c >> 6)));
  out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
}

// Converts through iconv; at a sequence it cannot convert, onFault appends a stand-in and answers how
// many input bytes it stands for. Nothing when the code set is unknown.
template <typename OnFault>
std::optional<std::string> Convert(const std::string& to, const std::string& from, std::string_view in,
                                   const OnFault& onFault) {
  const iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  char buffer[256];
  size_t done = 0;
  while (done < in.size()) {
    char* input = const_cast<char*>(in.data() + done);
    size_t inputLeft = in.size() - done;
    char* output = buffer;
    size_t outputLeft = sizeof buffer;
    const size_t result = iconv(cd, &input, &inputLeft, &output, &outputLeft);
    const int error = errno;
    out.append(buffer, static_cast<size_t>(output - buffer));
    done = in.size() - inputLeft;
    // E2BIG only means the buffer filled, and the loop carries on. Any other failure stops at
    // done; onFault then appends its replacement and answers how many bytes to skip. That count
    // must be at least 1 for the loop to move forward.
    if (result == static_cast<size_t>(-1) && error != E2BIG) done += onFault(out, in.substr(done));
  }
  iconv_close(cd);
  return out;
}

}  // namespace

namespace hostvalues {

std::string EightBitCodeSet() {
  const std::scoped_lock lock(g_codeSetMutex);
  // The code set is chosen on first use. SetEightBitCodeSet with no value makes the next call read
  // the locale again.
  if (!g_chosenCodeSet) g_chosenCodeSet = LocaleCodeSet();
  return *g_chosenCodeSet;
}

std::string EightBitFromHostText(std::string_view utf8) {
  const std::string codeSet = EightBitCodeSet();
  // Only the exact spelling "UTF-8" skips conversion; any other name goes through iconv.
  if (codeSet == kUtf8) return std::string(utf8);
  const auto questionMark = [](std::string& out, std::string_view rest) {
    out.push_back('?');
    return std::max<size_t>(Utf8SequenceAt(rest, 0), 1);
  };
  return Convert(codeSet, std::string(kUtf8), utf8, questionMark).value_or(std::string(utf8));
}

std::string HostTextFromEightBit(std::string_view bytes) {
  const auto latin1 = [](std::string& out, std::string_view rest) {
    AppendLatin1(out, static_cast<unsigned char>(rest[0]));
    return size_t{1};
  };
  const std::string codeSet = EightBitCodeSet();
  if (codeSet != kUtf8) {
    if (std::optional<std::string> text = Convert(std::string(kUtf8), codeSet, bytes, latin1)) return *text;
  }
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = Utf8SequenceAt(bytes, i);
    if (length == 0) {
      i += latin1(out, bytes.substr(i));
      continue;
    }
    out.append(bytes.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace hostvalues

namespace hostctl {

void SetEightBitCodeSet(std::optional<std::string> codeSet) {
  const std::scoped_lock lock(g_codeSetMutex);
  g_chosenCodeSet = std::move(codeSet);
}

}  // namespace hostctl
