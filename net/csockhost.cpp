// Host texts of both families: IPv6 literals (bare, bracketed, with a zone), dotted IPv4 text
// and names, read into endpoint records.
#include "csock.h"
#include "csockdetail.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace csockdetail;

namespace {

// RFC 6874: inside brackets a zone is written "%25" (the escaped "%") and the interface.
constexpr std::string_view kUriZone = "%25";

// The interface a zone names: its number as digits, or its name. 0 for none.
unsigned ZoneIndex(const std::string& zone) {
    if (zone.empty()) {
        return 0;
    }
    if (zone.find_first_not_of("0123456789") == std::string::npos) {
        return zone.size() <= 9 ? static_cast<unsigned>(std::stoul(zone)) : 0;
    }
    return ::if_nametoindex(zone.c_str());
}

// An IPv6 literal and its zone, split as SockSplitZone does; false when the zone marker is
// there without a zone.
bool SplitZone(std::string_view text, bool bracketed, std::string* address, std::string* zone) {
    return SockSplitZone(text, bracketed, address, zone) == 0 || !zone->empty();
}

// An IPv6 literal with an optional zone into an endpoint record. false when it is none or
// its zone names no interface.
bool ReadIpv6(const std::string& text, bool bracketed, unsigned short port,
              sockaddr_storage* record) {
    std::string address;
    std::string zone;
    in6_addr value{};
    if (!SplitZone(text, bracketed, &address, &zone) ||
        ::inet_pton(AF_INET6, address.c_str(), &value) != 1) {
        return false;
    }
    unsigned scope = ZoneIndex(zone);
    if (!zone.empty() && scope == 0) {
        return false;
    }
    *record = sockaddr_storage{};
    auto* v6 = reinterpret_cast<sockaddr_in6*>(record);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    v6->sin6_addr = value;
    v6->sin6_scope_id = scope;
    return true;
}

bool SameAddress(const sockaddr_storage& a, const sockaddr_storage& b) {
    if (a.ss_family != b.ss_family) {
        return false;
    }
    if (a.ss_family == AF_INET6) {
        const auto* x = reinterpret_cast<const sockaddr_in6*>(&a);
        const auto* y = reinterpret_cast<const sockaddr_in6*>(&b);
        return std::memcmp(&x->sin6_addr, &y->sin6_addr, sizeof x->sin6_addr) == 0;
    }
    return reinterpret_cast<const sockaddr_in*>(&a)->sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in*>(&b)->sin_addr.s_addr;
}

// Appends the record unless the list has its address already: glibc's hosts file module
// answers an IPv4 look-up of a name listed with ::1 with 127.0.0.1, which the name may list
// as well, and one address need not be tried twice.
void AddOnce(const sockaddr_storage& record, std::vector<sockaddr_storage>* found) {
    for (const sockaddr_storage& earlier : *found) {
        if (SameAddress(earlier, record)) {
            return;
        }
    }
    found->push_back(record);
}

// The name's addresses of both families, each family in the name service's order. The
// service orders neither family against the other, so they alternate, IPv6 first, as
// RFC 8305 interleaves them. false when neither family has an address.
bool LookUpBoth(const char* host, std::vector<sockaddr_storage>* found) {
    std::vector<sockaddr_storage> v6;
    std::vector<sockaddr_storage> v4;
    NameServiceLookUp(host, AF_INET6, &v6);
    NameServiceLookUp(host, AF_INET, &v4);
    for (size_t i = 0; i < v6.size() || i < v4.size(); ++i) {
        if (i < v6.size()) {
            AddOnce(v6[i], found);
        }
        if (i < v4.size()) {
            AddOnce(v4[i], found);
        }
    }
    return !found->empty();
}

// The text's endpoints, as SockResolveEndpoints describes. false for no usable address.
bool ReadHost(const char* host, unsigned short port, std::vector<sockaddr_storage>* found) {
    if (host == nullptr) {
        return false;
    }
    std::string text = host;
    if (!text.empty() && text.front() == '[') {
        sockaddr_storage record;
        if (text.size() < 2 || text.back() != ']' ||
            !ReadIpv6(text.substr(1, text.size() - 2), true, port, &record)) {
            return false;
        }
        found->push_back(record);
        return true;
    }
    if (text.find(':') != std::string::npos) {
        sockaddr_storage record;
        if (!ReadIpv6(text, false, port, &record)) {
            return false;
        }
        found->push_back(record);
        return true;
    }
    if (SockIsDottedNumeric(host)) {
        // The IPv4 functions' reading and rules: inet_addr alone; INADDR_NONE and 0 never
        // connect.
        uint32_t address = SockResolve(host);
        if (address == INADDR_NONE || address == 0) {
            return false;
        }
        sockaddr_storage record{};
        sockaddr_in v4 = Endpoint(address, port);
        std::memcpy(&record, &v4, sizeof v4);
        found->push_back(record);
        return true;
    }
    // Only what SockHostNeedsLookUp calls a name gets here; it tells callers the same rule.
    if (!SockHostNeedsLookUp(host) || !LookUpBoth(host, found)) {
        return false;
    }
    for (sockaddr_storage& record : *found) {
        if (record.ss_family == AF_INET6) {
            reinterpret_cast<sockaddr_in6*>(&record)->sin6_port = htons(port);
        } else {
            reinterpret_cast<sockaddr_in*>(&record)->sin_port = htons(port);
        }
    }
    return true;
}

} // namespace

int SockResolveEndpoints(const char* host, unsigned short port, sockaddr_storage* table,
                         int capacity) {
    std::vector<sockaddr_storage> found;
    if (!ReadHost(host, port, &found)) {
        return -1;
    }
    int count = 0;
    for (const sockaddr_storage& record : found) {
        if (table == nullptr || count >= capacity) {
            break;
        }
        table[count++] = record;
    }
    return count;
}

int SockHostNeedsLookUp(const char* host) {
    if (host == nullptr || host[0] == '[' || std::strchr(host, ':') != nullptr) {
        return 0;
    }
    return SockIsDottedNumeric(host) ? 0 : 1;
}

int SockSplitZone(std::string_view text, bool bracketed, std::string* address, std::string* zone) {
    const size_t mark = text.find('%');
    if (mark == std::string_view::npos) {
        *address = text;
        zone->clear();
        return 0;
    }
    const size_t skip =
        bracketed && text.substr(mark, kUriZone.size()) == kUriZone ? kUriZone.size() : 1;
    *address = text.substr(0, mark);
    *zone = text.substr(mark + skip);
    return 1;
}

int SockBracketBareIpv6(const char* text, std::string* bracketed) {
    if (text == nullptr || std::strchr(text, ':') == nullptr || text[0] == '[') {
        return 0;
    }
    std::string address;
    std::string zone;
    in6_addr value{};
    if (!SplitZone(text, false, &address, &zone) ||
        ::inet_pton(AF_INET6, address.c_str(), &value) != 1) {
        return 0;
    }
    if (bracketed != nullptr) {
        *bracketed = "[" + address + "]";
    }
    return 1;
}

int SockResolveName(const char* host, unsigned short port, sockaddr_storage* table, int capacity,
                    int* lookupError) {
    if (lookupError != nullptr) {
        *lookupError = 0;
    }
    if (host == nullptr || host[0] == '\0' || table == nullptr || capacity <= 0) {
        if (lookupError != nullptr) {
            *lookupError = EAI_NONAME;
        }
        return -1;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int error = ::getaddrinfo(host, nullptr, &hints, &found);
    if (error != 0) {
        if (lookupError != nullptr) {
            *lookupError = error;
        }
        return -1;
    }
    int count = 0;
    for (const addrinfo* at = found; at != nullptr && count < capacity; at = at->ai_next) {
        if ((at->ai_family != AF_INET && at->ai_family != AF_INET6) ||
            at->ai_addrlen > sizeof(sockaddr_storage)) {
            continue;
        }
        sockaddr_storage record{};
        std::memcpy(&record, at->ai_addr, at->ai_addrlen);
        if (record.ss_family == AF_INET) {
            reinterpret_cast<sockaddr_in*>(&record)->sin_port = htons(port);
        } else {
            reinterpret_cast<sockaddr_in6*>(&record)->sin6_port = htons(port);
        }
        // glibc's hosts file module may give one address twice, as each family's answer.
        const bool again = std::any_of(table, table + count, [&](const sockaddr_storage& seen) {
            return std::memcmp(&seen, &record, sizeof record) == 0;
        });
        if (!again) {
            table[count++] = record;
        }
    }
    ::freeaddrinfo(found);
    if (count == 0 && lookupError != nullptr) {
        *lookupError = EAI_NONAME;
    }
    return count > 0 ? count : -1;
}
