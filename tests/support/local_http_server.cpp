/*
 * Starts a python3 HTTP(S) test server as a child process. Its configuration, route bodies and
 * request log go in a scratch folder, and its port is read from the first line it prints.
 * Certificates makes one openssl test CA and server certificate per process for TLS servers. The
 * destructor closes the server's stdin, sends SIGTERM and reaps the child. ClosedPort finds a
 * loopback port with no listener.
 */
#include "local_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

extern char** environ;

namespace testhttp {

namespace {

// Each wait for output from a starting server may last up to 15 seconds.
constexpr int kStartTimeoutMs = 15000;

std::string Quoted(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

// Discards the command's output and answers whether it exited with status 0.
bool Run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Escapes only quotes and backslashes, which is enough for the paths and bodies written into the
// config.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string Python() {
  // The system's interpreter starts fastest; any python3 on the path serves too.
  return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

// Reads the server's "PORT n" line; 0 when it does not come in time.
int ReadPort(int fd) {
  std::string line;
  pollfd poller{fd, POLLIN, 0};
  while (line.find('\n') == std::string::npos) {
    if (::poll(&poller, 1, kStartTimeoutMs) <= 0) return 0;
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return 0;
    line.append(buffer, static_cast<size_t>(n));
  }
  std::istringstream in(line);
  std::string word;
  int port = 0;
  return in >> word >> port && word == "PORT" ? port : 0;
}

}  // namespace

void WriteFile(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// Static locals make the certificates once per process, and the folder lives until exit. Three
// openssl steps make a self-signed CA, then a server key and signing request, then the CA-signed
// certificate with the extensions file. A failure adds a test failure but the paths are still
// returned.
const TestCertificates& Certificates() {
  static const testpaths::ScratchDir folder;
  static const TestCertificates certificates = [] {
    const TestCertificates files{folder / "ca.pem", folder / "server.pem", folder / "server.key"};
    const std::filesystem::path caKey = folder / "ca.key", request = folder / "server.csr",
                                extensions = folder / "server.ext";
    WriteFile(extensions, std::string("subjectAltName=DNS:") + kSiteHost + ",DNS:" + kUpdateHost +
                              ",DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                              "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n");
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    const bool made =
        Run("openssl req -x509" + ec + " -keyout " + Quoted(caKey) + " -out " + Quoted(files.caFile) +
            " -days 2 -subj '/CN=Sparvo Test CA' -addext basicConstraints=critical,CA:TRUE"
            " -addext keyUsage=critical,keyCertSign,cRLSign") &&
        Run("openssl req" + ec + " -keyout " + Quoted(files.keyFile) + " -out " + Quoted(request) +
            " -subj '/CN=" + kSiteHost + "'") &&
        Run("openssl x509 -req -in " + Quoted(request) + " -CA " + Quoted(files.caFile) + " -CAkey " +
            Quoted(caKey) + " -CAcreateserial -days 2 -out " + Quoted(files.certFile) + " -extfile " +
            Quoted(extensions));
    EXPECT_TRUE(made) << "openssl could not make the test certificates";
    return files;
  }();
  return certificates;
}

// Each body goes into its own file bodyN, and the config maps each path to its status and body
// file, as in {"/a": {"status": 200, "body_file": ".../body0"}}. The empty log lets RequestLog
// answer empty before any request.
LocalHttpServer::LocalHttpServer(const ServerOptions& options) {
  std::string routes;
  for (size_t i = 0; i < options.routes.size(); ++i) {
    const std::filesystem::path body = folder_ / ("body" + std::to_string(i));
    WriteFile(body, options.routes[i].body);
    routes += (i ? ", " : "") + JsonString(options.routes[i].path) +
              ": {\"status\": " + std::to_string(options.routes[i].status) +
              ", \"body_file\": " + JsonString(body.string()) + "}";
  }
  WriteFile(folder_ / "config.json",
            "{\"routes\": {" + routes + "}, \"hang\": " + (options.hang ? "true" : "false") + "}");
  WriteFile(folder_ / "requests.log", "");

  std::vector<std::string> args{Python(),   std::string(SPARVO_TEST_SUPPORT_DIR) + "/http_test_server.py",
                                "--config", (folder_ / "config.json").string(),
                                "--log",    (folder_ / "requests.log").string()};
  if (options.tls) {
    const TestCertificates& certificates = Certificates();
    args.insert(args.end(),
                {"--cert", certificates.certFile.string(), "--key", certificates.keyFile.string()});
  }
  // argv points into the strings in args, which must stay alive until posix_spawnp returns.
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);

  // The pipes are close-on-exec so the child keeps only the two ends dup2 places on its stdin and
  // stdout.
  int toServer[2], fromServer[2];
  if (::pipe2(toServer, O_CLOEXEC) != 0) return;
  if (::pipe2(fromServer, O_CLOEXEC) != 0) {
    ::close(toServer[0]);
    ::close(toServer[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toServer[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromServer[1], STDOUT_FILENO);
  const int spawned = ::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(toServer[0]);
  ::close(fromServer[1]);
  stdinFd_ = toServer[1];
  // A failed spawn leaves pid -1 and port 0, so the destructor kills nothing.
  if (spawned != 0) pid_ = -1;
  port_ = spawned == 0 ? ReadPort(fromServer[0]) : 0;
  ::close(fromServer[0]);
  EXPECT_NE(port_, 0) << "the local test server did not start";
}

// waitpid reaps the killed server so no zombie is left behind.
LocalHttpServer::~LocalHttpServer() {
  if (stdinFd_ >= 0) ::close(stdinFd_);
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

std::string LocalHttpServer::RequestLog() const {
  std::ifstream in(folder_ / "requests.log", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string LocalHttpServer::ConnectTo(const std::string& host, int port) const {
  return host + ":" + std::to_string(port) + ":127.0.0.1:" + std::to_string(port_);
}

// Binding to port 0 lets the kernel pick a free port. The socket never listens and is closed, so
// nothing answers there; the result is 0 when socket or bind fails.
int ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  if (fd >= 0) ::close(fd);
  return port;
}

}  // namespace testhttp
