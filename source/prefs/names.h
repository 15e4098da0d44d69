// The product's word in texts and the maker's name and addresses.
#pragma once

// Texts put it in front of a name, with its blank.
inline constexpr const char* kProductWord = "Sparvo ";

inline constexpr const char* kMakerName = "Halcyra";
// The maker's web site (news, support pages) and its update server.
inline constexpr const char* kMakerSiteHost = "www.halcyra.com";
inline constexpr const char* kUpdateServerHost = "update.halcyra.com";
// The label of the button that opens the site's home page.
inline constexpr const char* kSiteInvitation = "Visit www.halcyra.com";
