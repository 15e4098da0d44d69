// The host's 8-bit text: C text in the system's code set, the one its locale names (file names, the
// plug-in's URLs and the pages it fetches). Host strings hold UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace hostvalues {

// The code set 8-bit text is in: the locale's, where the POSIX locale's ASCII counts as UTF-8 (names
// beyond ASCII on this system's file systems are UTF-8, and ASCII is a part of it).
std::string EightBitCodeSet();

// Host text as 8-bit text; a character the code set does not have becomes '?'.
std::string EightBitFromHostText(std::string_view utf8);
// 8-bit text as host text; a byte the code set does not decode is read as the Latin-1 character of
// that code (8-bit text from elsewhere, such as a page, is often Latin-1).
std::string HostTextFromEightBit(std::string_view bytes);

}  // namespace hostvalues
