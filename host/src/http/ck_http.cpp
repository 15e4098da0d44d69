// The HTTP kit's client on libcurl. Certificates are always checked; the host settings may name
// an extra authority to trust and send a host and port to another address, and the time-outs keep a
// dead server from holding the caller for long.
#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "CkHttp.h"
#include "host/hostctl.h"

namespace {

constexpr const char* kIeUserAgent =
    "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 5.1; Trident/4.0; .NET CLR 1.1.4322; .NET CLR 1.0.3705; "
    ".NET CLR 2.0.50727; .NET CLR 3.0.04506.648; .NET CLR 3.5.21022; .NET CLR 3.0.4506.2152; .NET CLR "
    "3.5.30729; .NET4.0C; .NET4.0E)";

// A body larger than this is refused, so that a server cannot make the client hold without bound.
constexpr size_t kMaxBodyBytes = size_t{32} << 20;

std::atomic<Int64> g_liveClients{0};

void InitialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyHandleDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyHandleDeleter>;
using StringList = std::unique_ptr<curl_slist, ListDeleter>;

size_t AppendToBody(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  const size_t bytes = size * count;
  if (bytes > kMaxBodyBytes - body->size()) return 0;  // ends the transfer with an error
  body->append(data, bytes);
  return bytes;
}

// Adds the authorities of the extra CA file to those the TLS context already trusts.
CURLcode TrustExtraAuthorities(CURL* /*curl*/, void* sslContext, void* caFile) {
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
  return store && X509_STORE_load_file(store, static_cast<const char*>(caFile)) == 1
             ? CURLE_OK
             : CURLE_SSL_CACERT_BADFILE;
}

Bool AppendAll(StringList& list, const std::vector<std::string>& entries) {
  for (const std::string& entry : entries) {
    curl_slist* head = list.release();
    curl_slist* extended = curl_slist_append(head, entry.c_str());
    list.reset(extended ? extended : head);
    if (!extended) return false;
  }
  return true;
}

template <typename T>
Bool Set(CURL* curl, CURLoption option, T value) {
  return curl_easy_setopt(curl, option, value) == CURLE_OK;
}

}  // namespace

struct CkHttp::State {
  bool ieUserAgent = false;
  std::string body;
  int lastStatus = 0;

  // Sets every option of one GET; false when one of them cannot be set.
  Bool Configure(CURL* curl, const char* url, const hostctl::HttpSettings& settings,
                 const StringList& connectTo) {
    Bool ok = Set(curl, CURLOPT_URL, url) && Set(curl, CURLOPT_PROTOCOLS_STR, "http,https") &&
              Set(curl, CURLOPT_NOSIGNAL, 1L) && Set(curl, CURLOPT_PROXY, "") &&
              Set(curl, CURLOPT_FOLLOWLOCATION, 0L) && Set(curl, CURLOPT_SSL_VERIFYPEER, 1L) &&
              Set(curl, CURLOPT_SSL_VERIFYHOST, 2L) && Set(curl, CURLOPT_CA_CACHE_TIMEOUT, 0L) &&
              Set(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectTimeoutMs)) &&
              Set(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.totalTimeoutMs)) &&
              Set(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes)) &&
              Set(curl, CURLOPT_WRITEFUNCTION, AppendToBody) && Set(curl, CURLOPT_WRITEDATA, &body);
    if (ok && ieUserAgent) ok = Set(curl, CURLOPT_USERAGENT, kIeUserAgent);
    if (ok && connectTo) ok = Set(curl, CURLOPT_CONNECT_TO, connectTo.get());
    if (ok && !settings.extraCaFile.empty()) {
      ok = Set(curl, CURLOPT_SSL_CTX_FUNCTION, TrustExtraAuthorities) &&
           Set(curl, CURLOPT_SSL_CTX_DATA, static_cast<const void*>(settings.extraCaFile.c_str()));
    }
    return ok;
  }
};

CkHttp::CkHttp() : state_(std::make_unique<State>()) {
  ++g_liveClients;
}

CkHttp::~CkHttp() {
  --g_liveClients;
}

void CkHttp::EnableIeUserAgent(bool enable) {
  state_->ieUserAgent = enable;
}

const char* CkHttp::quickGetStr(const char* url) {
  state_->body.clear();
  state_->lastStatus = 0;
  if (!url) return nullptr;
  InitialiseCurlOnce();
  const EasyHandle curl(curl_easy_init());
  const hostctl::HttpSettings settings = hostctl::GetHttpSettings();
  StringList connectTo;
  if (!curl || !AppendAll(connectTo, settings.connectTo) ||
      !state_->Configure(curl.get(), url, settings, connectTo)) {
    return nullptr;
  }
  const CURLcode result = curl_easy_perform(curl.get());
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  state_->lastStatus = static_cast<int>(status);
  if (result != CURLE_OK) {
    state_->body.clear();
    return nullptr;
  }
  return state_->body.c_str();
}

int CkHttp::get_LastStatus() const {
  return state_->lastStatus;
}

namespace hostctl {

Int64 LiveHttpClients() {
  return g_liveClients.load();
}

}  // namespace hostctl
