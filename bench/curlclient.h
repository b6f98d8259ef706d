// libcurl's GET of one URL on a fresh connection each time, the reference the exchange
// benchmarks hold Quorvin against.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

typedef void CURL;
struct curl_slist;

class CurlClient {
public:
    // An http:// or https:// URL; with caFile, the only trust for https, and with resolve
    // ("host:port:address") a name that resolves inside libcurl. Head and body land in a
    // buffer of capacity bytes, as in the window.
    CurlClient(const std::string& url, size_t capacity, const std::string& caFile = {},
               const std::string& resolve = {});
    ~CurlClient();
    CurlClient(const CurlClient&) = delete;
    CurlClient& operator=(const CurlClient&) = delete;

    // The bytes received, or -1.
    long operator()();

private:
    static size_t Keep(char* data, size_t size, size_t items, void* self);

    CURL* easy_;
    curl_slist* resolve_ = nullptr;
    std::string url_;
    std::string caFile_;
    size_t capacity_;
    std::unique_ptr<char[]> buffer_;
    size_t count_ = 0;
};
