// A blocking GET of one URL through the HTTP kit.
#pragma once

#include <memory>

// GETs the URL ("http://" or "https://") with the browser-like User-Agent and answers the response
// body up to its first NUL byte as a NUL-terminated 8-bit text; nullptr when no body arrived or the
// status is not 200. Blocks the calling thread until the kit is done.
std::unique_ptr<char[]> HttpGetText(const char* url);
