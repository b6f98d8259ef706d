/*
 * Runs one blocking libcurl GET per call and returns how many bytes of head and body came. The
 * constructor sets the options once on a single easy handle, and each call performs that handle
 * again with the count back at zero. libcurl passes received bytes to Keep along with this
 * object's address, so the object must not move. A missing handle or a failed transfer gives -1.
 */
#include "curlclient.h"

#include <curl/curl.h>

#include <cstring>

namespace {

constexpr long kConnectMs = 5000;
constexpr long kWaitMs = 10000;

} // namespace

CurlClient::CurlClient(const std::string& url, size_t capacity, const std::string& caFile,
                       const std::string& resolve)
    : easy_(curl_easy_init()), url_(url), caFile_(caFile), capacity_(capacity),
      buffer_(std::make_unique<char[]>(capacity)) {
    if (easy_ == nullptr) {
        return;
    }
    const bool https = url_.rfind("https:", 0) == 0;
    curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
    // Loopback only: no proxy from the environment, no other scheme, no redirect.
    curl_easy_setopt(easy_, CURLOPT_PROXY, "");
    curl_easy_setopt(easy_, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, https ? "https" : "http");
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
    // With these two, each call opens its own connection and closes it after; otherwise a later
    // call could reuse one and skip the connect.
    curl_easy_setopt(easy_, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy_, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, kConnectMs);
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, kWaitMs);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlClient::Keep);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlClient::Keep);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    if (!resolve.empty()) {
        // libcurl does not copy this list, so it has to outlive the transfers; the destructor
        // frees it after the handle.
        resolve_ = curl_slist_append(nullptr, resolve.c_str());
        curl_easy_setopt(easy_, CURLOPT_RESOLVE, resolve_);
    }
    if (https) {
        // A full handshake every time, as the others make, trusting the given CA alone.
        curl_easy_setopt(easy_, CURLOPT_SSL_SESSIONID_CACHE, 0L);
        curl_easy_setopt(easy_, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(easy_, CURLOPT_CAINFO, caFile_.c_str());
        curl_easy_setopt(easy_, CURLOPT_CAPATH, nullptr);
    }
}

CurlClient::~CurlClient() {
    if (easy_ != nullptr) {
        curl_easy_cleanup(easy_);
    }
    curl_slist_free_all(resolve_);
}

long CurlClient::operator()() {
    count_ = 0;
    if (easy_ == nullptr || curl_easy_perform(easy_) != CURLE_OK) {
        return -1;
    }
    return static_cast<long>(count_);
}

// Head and body both land in the buffer, so the count compares with the others'.
size_t CurlClient::Keep(char* data, size_t size, size_t items, void* self) {
    auto* client = static_cast<CurlClient*>(self);
    size_t bytes = size * items;
    // count_ never passes capacity_, so the subtraction cannot wrap. With 90 of 100 bytes used, a
    // piece of 16 is refused whole: the 0 returned makes libcurl fail the transfer.
    if (bytes > client->capacity_ - client->count_) {
        return 0;
    }
    std::memcpy(client->buffer_.get() + client->count_, data, bytes);
    client->count_ += bytes;
    return bytes;
}
