// Local HTTP and HTTPS servers for tests: a python3 process on 127.0.0.1 at a free port, started by
// the test and ended with it, and a certificate authority made with openssl at test time.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_paths.h"

namespace testhttp {

// The maker's names that the module uses; tests send them to the local servers.
inline constexpr const char* kUpdateHost = "update.halcyra.com";
inline constexpr const char* kSiteHost = "www.halcyra.com";
inline constexpr const char* kUpdatePath = "/php/send/mail/update2.php";
inline constexpr const char* kNewsPath = "/news/";

inline constexpr const char* kIeUserAgent =
    "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 5.1; Trident/4.0; .NET CLR 1.1.4322; .NET CLR 1.0.3705; "
    ".NET CLR 2.0.50727; .NET CLR 3.0.04506.648; .NET CLR 3.5.21022; .NET CLR 3.0.4506.2152; .NET CLR "
    "3.5.30729; .NET4.0C; .NET4.0E)";

// A test certificate authority and a server certificate it signed for the maker's host names,
// localhost and 127.0.0.1; made once per test process.
struct TestCertificates {
  std::filesystem::path caFile;
  std::filesystem::path certFile;
  std::filesystem::path keyFile;
};
const TestCertificates& Certificates();

struct Route {
  std::string path;
  int status = 200;
  std::string body;
};

struct ServerOptions {
  std::vector<Route> routes;
  bool tls = false;   // https with the server certificate of Certificates()
  bool hang = false;  // accept every request and never answer
};

class LocalHttpServer {
 public:
  // Starts the server; adds a test failure (and Port() is 0) when it does not come up.
  explicit LocalHttpServer(const ServerOptions& options);
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  int Port() const { return port_; }
  // The request heads the server received so far: request line, then "Name: value" lines.
  std::string RequestLog() const;
  // A connect-to entry that sends host:port to this server.
  std::string ConnectTo(const std::string& host, int port) const;

 private:
  testpaths::ScratchDir folder_;
  pid_t pid_ = -1;
  int stdinFd_ = -1;
  int port_ = 0;
};

// A port on 127.0.0.1 that was just free: nothing listens there.
int ClosedPort();

// Writes text to a file.
void WriteFile(const std::filesystem::path& file, const std::string& text);

}  // namespace testhttp
