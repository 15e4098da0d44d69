/*
 * Parses the two HTTP options into the settings handed to the host, reporting a bad value on
 * stderr.
 */
#include "http_options.h"

#include <filesystem>
#include <iostream>

namespace {

// HOST:PORT:ADDRESS:PORT, where ADDRESS may be a bracketed IPv6 address.
bool IsConnectToEntry(const std::string& entry) {
  const size_t first = entry.find(':');
  const size_t second = first == std::string::npos ? first : entry.find(':', first + 1);
  const size_t last = entry.rfind(':');
  return second != std::string::npos && last > second + 1;
}

OptionUse Wrong(const std::string& why) {
  std::cerr << "sparvo-host: " << why << "\n";
  return OptionUse::Wrong;
}

}  // namespace

const char* HttpOptionsHelp() {
  return "  --connect-to HOST:PORT:ADDRESS:PORT\n"
         "                      HTTP requests for HOST:PORT connect to ADDRESS:PORT instead (an\n"
         "                      empty HOST or PORT matches any; may be given more than once)\n"
         "  --ca-file FILE      trust the certificate authorities of this PEM file too\n";
}

OptionUse TakeHttpOption(const std::string& arg, const char* value, hostctl::HttpSettings* settings) {
  // A missing value makes the option NotMine here, so the caller's parse reports it as an unknown
  // option.
  if (arg == "--connect-to" && value) {
    if (!IsConnectToEntry(value)) return Wrong("--connect-to needs HOST:PORT:ADDRESS:PORT");
    settings->connectTo.emplace_back(value);
    return OptionUse::Taken;
  }
  if (arg == "--ca-file" && value) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(value, ec))
      return Wrong(std::string("--ca-file names no file: ") + value);
    settings->extraCaFile = value;
    return OptionUse::Taken;
  }
  return OptionUse::NotMine;
}
