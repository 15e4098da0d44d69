#include "net/http_get_text.h"

#include <cstring>
#include <new>

#include "CkHttp.h"

namespace {
constexpr int kHttpOk = 200;
}

std::unique_ptr<char[]> HttpGetText(const char* url) {
  // Each fetch has its own client; it goes when the fetch ends, however it ends.
  const std::unique_ptr<CkHttp> client(new (std::nothrow) CkHttp());
  if (!client) return nullptr;
  client->EnableIeUserAgent(true);
  const char* body = client->quickGetStr(url);
  if (!body || client->get_LastStatus() != kHttpOk) return nullptr;
  const size_t length = std::strlen(body);
  std::unique_ptr<char[]> copy(new (std::nothrow) char[length + 1]);
  if (!copy) return nullptr;
  std::memcpy(copy.get(), body, length + 1);
  return copy;
}
