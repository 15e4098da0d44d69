// The HTTP kit's client against local servers: bodies and status codes, the User-Agent, connect-to,
// certificate checks with an extra authority, time-outs and the body limit.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include "CkHttp.h"
#include "host/hostctl.h"
#include "local_http_server.h"

namespace {

using namespace std::chrono_literals;
using testhttp::LocalHttpServer;
using testhttp::Route;
using testhttp::ServerOptions;

// Resets the global HTTP settings around each test, so connect-to entries, authorities and
// time-outs never carry over.
class HttpKitTest : public ::testing::Test {
 protected:
  void SetUp() override { hostctl::ResetHttpSettings(); }
  void TearDown() override { hostctl::ResetHttpSettings(); }

  // Installs settings that every CkHttp client created afterwards uses. The defaults for the
  // time-outs equal the values that DefaultsAreAFewSecondsToConnectAndHalfAMinuteInAll expects.
  static void SendTo(const std::vector<std::string>& connectTo, const std::string& caFile = {},
                     Int32 connectMs = 5000, Int32 totalMs = 30000) {
    hostctl::HttpSettings settings;
    settings.connectTo = connectTo;
    settings.extraCaFile = caFile;
    settings.connectTimeoutMs = connectMs;
    settings.totalTimeoutMs = totalMs;
    hostctl::SetHttpSettings(settings);
  }

  // The body, or nullopt when the client answered none; *status gets the last status.
  static std::optional<std::string> Get(const std::string& url, int* status = nullptr, bool ie = true) {
    // A new client for each request, so no last status or other state carries from one request to
    // the next.
    CkHttp client;
    client.EnableIeUserAgent(ie);
    // quickGetStr answers null when no body arrives. The body is copied into the optional while
    // client still exists.
    const char* body = client.quickGetStr(url.c_str());
    // Read even after a failure. Tests expect 0 when no HTTP response came at all.
    if (status) *status = client.get_LastStatus();
    return body ? std::optional<std::string>(body) : std::nullopt;
  }
};

TEST_F(HttpKitTest, DefaultsAreAFewSecondsToConnectAndHalfAMinuteInAll) {
  const hostctl::HttpSettings settings = hostctl::GetHttpSettings();
  EXPECT_EQ(settings.connectTimeoutMs, 5000);
  EXPECT_EQ(settings.totalTimeoutMs, 30000);
  EXPECT_TRUE(settings.connectTo.empty());
  EXPECT_TRUE(settings.extraCaFile.empty());
}

TEST_F(HttpKitTest, AnswersTheBodyWithTheStatusWhateverItIs) {
  // Each route is a path, a status and a body. Unlisted paths get 404 with the body "no such
  // page", as the last case expects.
  const LocalHttpServer server(
      {.routes = {{"/ok", 200, "fine"}, {"/gone", 404, "not here"}, {"/error", 500, ""}}});
  // ConnectTo yields an entry that sends requests for that host and port to the local server.
  SendTo({server.ConnectTo("example.test", 80)});
  struct Case {
    std::string path;
    int status;
    std::string body;
  };
  // Error statuses still yield their body. The empty body of the 500 route comes back as an empty
  // string, not as nullopt.
  for (const Case& c : {Case{"/ok", 200, "fine"}, Case{"/gone", 404, "not here"}, Case{"/error", 500, ""},
                        Case{"/unknown", 404, "no such page"}}) {
    int status = 0;
    EXPECT_EQ(Get("http://example.test" + c.path, &status), c.body) << c.path;
    EXPECT_EQ(status, c.status) << c.path;
  }
}

TEST_F(HttpKitTest, RequestsCarryTheBrowserUserAgentOnlyWhenAskedAndTheUrlsHostName) {
  const LocalHttpServer server({.routes = {{"/", 200, "x"}}});
  SendTo({server.ConnectTo("update.halcyra.com", 80)});
  ASSERT_TRUE(Get("http://update.halcyra.com/", nullptr, true));
  // RequestLog accumulates every request, so the second request's text is whatever follows the
  // first one's length.
  const std::string withAgent = server.RequestLog();
  EXPECT_NE(withAgent.find(std::string("User-Agent: ") + testhttp::kIeUserAgent + "\n"), std::string::npos)
      << withAgent;
  // The Host header carries the URL's host even though the connection goes to the local server.
  EXPECT_NE(withAgent.find("Host: update.halcyra.com\n"), std::string::npos) << withAgent;

  ASSERT_TRUE(Get("http://update.halcyra.com/", nullptr, false));
  const std::string second = server.RequestLog().substr(withAgent.size());
  EXPECT_EQ(second.find("MSIE"), std::string::npos) << second;
}

// An entry is host:port:target. An empty host or port matches any, so "::target" catches every URL
// and ":port:target" catches any host on that port. An entry for another host leaves the
// closed-port URL unredirected, so that request fails.
TEST_F(HttpKitTest, ConnectToEntriesMatchTheirHostAndPortOrAny) {
  const LocalHttpServer server({.routes = {{"/", 200, "here"}}});
  const std::string target = "127.0.0.1:" + std::to_string(server.Port());
  struct Case {
    std::string entry;
    std::string url;
    bool reaches;
  };
  const int closed = testhttp::ClosedPort();
  const std::string closedUrl = "http://127.0.0.1:" + std::to_string(closed) + "/";
  for (const Case& c :
       {Case{"a.test:80:" + target, "http://a.test/", true}, Case{"::" + target, "http://b.test:8080/", true},
        Case{":" + std::to_string(closed) + ":" + target, closedUrl, true},
        Case{"a.test:80:" + target, closedUrl, false}}) {
    // Shorter time-outs keep the failing case quick.
    SendTo({c.entry}, {}, 2000, 10000);
    EXPECT_EQ(Get(c.url).has_value(), c.reaches) << c.entry << " " << c.url;
  }
}

TEST_F(HttpKitTest, HttpsNeedsATrustedAuthorityAndTheExtraOneIsTrustedToo) {
  const LocalHttpServer server({.routes = {{"/news/", 200, "<li>a</li>"}}, .tls = true});
  const std::string entry = server.ConnectTo("www.halcyra.com", 443);
  int status = -1;
  SendTo({entry});
  // Without the extra authority, the server's certificate is not trusted. No body arrives and the
  // status stays 0, because no HTTP response was read.
  EXPECT_EQ(Get("https://www.halcyra.com/news/", &status), std::nullopt);
  EXPECT_EQ(status, 0);

  // Certificates().caFile names the authority the test server's certificate chains to. Once it is
  // added, the same request succeeds with 200.
  SendTo({entry}, testhttp::Certificates().caFile.string());
  EXPECT_EQ(Get("https://www.halcyra.com/news/", &status), "<li>a</li>");
  EXPECT_EQ(status, 200);

  // The certificate names the maker's hosts, not this one: the name is checked too.
  SendTo({server.ConnectTo("other.test", 443)}, testhttp::Certificates().caFile.string());
  EXPECT_EQ(Get("https://other.test/news/"), std::nullopt);

  // An extra authority that cannot be read fails the request; it never switches the checks off.
  SendTo({entry}, "/nonexistent/ca.pem");
  EXPECT_EQ(Get("https://www.halcyra.com/news/"), std::nullopt);
}

TEST_F(HttpKitTest, ClosedPortFailsWithoutStatus) {
  // "::" matches any host, so the request goes to a port where nothing listens.
  SendTo({"::127.0.0.1:" + std::to_string(testhttp::ClosedPort())});
  int status = -1;
  EXPECT_EQ(Get("http://update.halcyra.com/", &status), std::nullopt);
  EXPECT_EQ(status, 0);
}

TEST_F(HttpKitTest, ServerThatNeverAnswersEndsAtTheOverallTimeOut) {
  const LocalHttpServer server({.hang = true});
  // Connect time-out 5000 ms, total 700 ms. The server accepts but never answers, so only the
  // total time-out can end the request.
  SendTo({server.ConnectTo("update.halcyra.com", 80)}, {}, 5000, 700);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Get("http://update.halcyra.com/"), std::nullopt);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // The lower bound sits a little under 700 ms to allow for clock slack. The upper bound shows the
  // request did not wait for a longer time-out.
  EXPECT_GE(elapsed, 600ms);
  EXPECT_LT(elapsed, 10s);
}

// A listening socket that never accepts, with its backlog filled: further connections get no answer.
class UnansweredListener {
 public:
  // Binding to port 0 on loopback lets the system choose the port, and getsockname reads it back.
  // If any step fails, port_ stays 0, and the test asserts it is not.
  UnansweredListener() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 0) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
    // Three non-blocking connects fill the backlog of 0 because the listener never accepts. A
    // later connection therefore gets no answer. Non-blocking sockets let connect return at once.
    for (int& filler : fillers_) {
      filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
  }
  ~UnansweredListener() {
    for (const int filler : fillers_)
      ::close(filler);
    ::close(listener_);
  }
  int Port() const { return port_; }

 private:
  int listener_ = -1;
  int fillers_[3] = {-1, -1, -1};
  int port_ = 0;
};

// Connect time-out 300 ms, total 8000 ms. Ending within 4 s shows that the connect time-out, not
// the total one, stopped the request.
TEST_F(HttpKitTest, ConnectionWithoutAnswerEndsAtTheConnectTimeOut) {
  const UnansweredListener listener;
  ASSERT_NE(listener.Port(), 0);
  SendTo({"::127.0.0.1:" + std::to_string(listener.Port())}, {}, 300, 8000);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Get("http://update.halcyra.com/"), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
}

TEST_F(HttpKitTest, BodyBeyondThirtyTwoMegabytesIsRefused) {
  // 32 << 20 is 33554432 bytes, exactly 32 MiB. The second route is one byte longer.
  const std::string large(size_t{32} << 20, 'x');
  const LocalHttpServer server({.routes = {{"/fits", 200, large}, {"/large", 200, large + "y"}}});
  SendTo({server.ConnectTo("example.test", 80)});
  const std::optional<std::string> fits = Get("http://example.test/fits");
  ASSERT_TRUE(fits);
  EXPECT_EQ(fits->size(), large.size());
  EXPECT_EQ(Get("http://example.test/large"), std::nullopt);
}

// LiveHttpClients rises by one while a CkHttp exists and drops back when it is destroyed.
TEST_F(HttpKitTest, ClientsAreCountedWhileTheyExist) {
  const Int64 before = hostctl::LiveHttpClients();
  {
    CkHttp client;
    EXPECT_EQ(hostctl::LiveHttpClients(), before + 1);
  }
  EXPECT_EQ(hostctl::LiveHttpClients(), before);
}

}  // namespace
