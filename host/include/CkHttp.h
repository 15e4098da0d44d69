// The HTTP client of the HTTP kit: one client per request sequence, blocking calls.
#pragma once

#include <memory>

class CkHttp {
 public:
  CkHttp();
  ~CkHttp();
  CkHttp(const CkHttp&) = delete;
  CkHttp& operator=(const CkHttp&) = delete;

  // Makes requests carry the User-Agent text of Internet Explorer 8 on Windows XP.
  void EnableIeUserAgent(bool enable);
  // GETs the URL ("http://" or "https://") and answers the response body as text that belongs to the
  // client until its next request or its end; nullptr when no response arrived. The body is answered
  // whatever the status code is.
  const char* quickGetStr(const char* url);
  // The HTTP status code of the last request; 0 when no response arrived.
  int get_LastStatus() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};
