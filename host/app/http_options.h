// The host application's options for the HTTP kit: --connect-to and --ca-file.
#pragma once

#include <string>

#include "host/hostctl.h"

// The lines of --help for these options.
const char* HttpOptionsHelp();

enum class OptionUse { NotMine, Taken, Wrong };
// Takes arg (with its value, when it has one) into settings when it is one of these options. Wrong:
// the value is missing or unusable (said on stderr).
OptionUse TakeHttpOption(const std::string& arg, const char* value, hostctl::HttpSettings* settings);
