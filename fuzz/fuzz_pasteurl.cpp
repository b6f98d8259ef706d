// Any bytes as a pasted line through the URL reader: no crash, and whatever it takes for a target
// holds what the fields it fills may hold, an IPv6 host reads as an address the way the address
// field reads it, and the target written back out as a URL or host:port reads the same again.
#include "csock.h"
#include "fuzzcheck.h"
#include "pasteurl.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Bytes that never belong in a single-line field's text as sent.
bool IsBlankOrControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
}

bool HasAny(std::string_view text, std::string_view bytes) {
    return text.find_first_of(bytes) != std::string_view::npos;
}

bool HasBlankOrControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), IsBlankOrControl);
}

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// "https://" in any case of its letters.
bool StartsWithHttps(std::string_view text) {
    constexpr std::string_view kHttps = "https://";
    return text.size() >= kHttps.size() &&
           std::equal(kHttps.begin(), kHttps.end(), text.begin(), [](char want, char c) {
               return c == want || (want >= 'a' && want <= 'z' && c == want - 'a' + 'A');
           });
}

std::string Describe(const PastedTarget& target) {
    return target.address + " | " + std::to_string(target.port) + " | " +
           (target.url ? target.parameter + (target.tls ? " | TLS" : " | plain") : "host:port");
}

// The address as a URL writes it: an IPv6 literal in brackets, its zone after the escaped "%".
std::string UrlHost(const std::string& address) {
    if (address.find(':') == std::string::npos) {
        return address;
    }
    const size_t zone = address.find('%');
    if (zone == std::string::npos) {
        return "[" + address + "]";
    }
    return "[" + address.substr(0, zone) + "%25" + address.substr(zone + 1) + "]";
}

// An IPv6 host as the address field reads it: a bare literal the toolkit takes without a
// look-up, with Host: going out in brackets without the zone.
void CheckIpv6Address(std::string_view line, const PastedTarget& target) {
    const std::string& address = target.address;
    std::string bracketed;
    if (SockBracketBareIpv6(address.c_str(), &bracketed) != 1) {
        Fail("IPv6 host is not a bare literal the address field reads", line, address);
    }
    if (bracketed != "[" + address.substr(0, address.find('%')) + "]") {
        Fail("IPv6 host brackets for Host: other than as it stands", line, bracketed);
    }
    if (SockHostNeedsLookUp(address.c_str()) != 0) {
        Fail("IPv6 host would be looked up as a name", line, address);
    }
    // A zone names an interface, which this machine may lack; without one the literal alone
    // decides.
    if (address.find('%') == std::string::npos) {
        sockaddr_storage record{};
        if (SockResolveEndpoints(address.c_str(), target.port, &record, 1) != 1 ||
            record.ss_family != AF_INET6 ||
            reinterpret_cast<const sockaddr_in6*>(&record)->sin6_port != htons(target.port)) {
            Fail("IPv6 host gives no IPv6 endpoint", line, address);
        }
    }
}

void CheckFields(std::string_view line, const PastedTarget& target) {
    const std::string shown = Describe(target);
    if (HasBlankOrControl(line)) {
        Fail("a line with a blank or a control byte is a target", line, shown);
    }
    if (target.address.empty() || HasBlankOrControl(target.address) ||
        HasAny(target.address, "/?#@[]")) {
        Fail("address is empty or holds what no host holds", line, shown);
    }
    if (target.port == 0) {
        Fail("port 0", line, shown);
    }
    const bool hasScheme = line.find("://") != std::string_view::npos;
    if (target.url != hasScheme) {
        Fail("a URL without a scheme, or host:port with one", line, shown);
    }
    if (target.url) {
        if (target.tls != StartsWithHttps(line)) {
            Fail("TLS box other than the scheme says", line, shown);
        }
        const std::string& parameter = target.parameter;
        if (parameter.empty() || parameter.front() != '/' || HasBlankOrControl(parameter) ||
            parameter.find('#') != std::string::npos) {
            Fail("parameter does not start with / or holds a blank, a control or #", line, shown);
        }
        // The path and query are the line's own bytes, up to the fragment; only a missing path
        // gains its "/".
        const std::string_view sent = line.substr(0, line.find('#'));
        const bool addedRoot = parameter.size() == 1 || parameter[1] == '?';
        if (!EndsWith(sent, parameter) &&
            !(addedRoot && EndsWith(sent, std::string_view(parameter).substr(1)))) {
            Fail("parameter is not the line's path and query", line, shown);
        }
    } else if (target.tls) {
        Fail("host:port ticks the TLS box", line, shown);
    }
    if (target.address.find(':') != std::string::npos) {
        CheckIpv6Address(line, target);
    } else if (target.address.find('%') != std::string::npos) {
        Fail("a host with a zone but no IPv6 literal", line, shown);
    }
}

void CheckReread(std::string_view line, const std::string& again, const PastedTarget& expected) {
    const std::optional<PastedTarget> reread = ParsePastedTarget(again);
    if (!reread) {
        Fail("the target written out is no target", line, again);
    }
    if (Describe(*reread) != Describe(expected)) {
        Fail("the target written out reads otherwise", Describe(expected),
             again + " gives " + Describe(*reread));
    }
}

// Written back out with its port the target reads the same again; a URL without its port gets
// the scheme's own.
void CheckRoundTrip(std::string_view line, const PastedTarget& target) {
    const std::string host = UrlHost(target.address);
    const std::string port = ":" + std::to_string(target.port);
    if (!target.url) {
        CheckReread(line, host + port, target);
        return;
    }
    const std::string scheme = target.tls ? "https://" : "http://";
    CheckReread(line, scheme + host + port + target.parameter, target);
    PastedTarget defaultPort = target;
    defaultPort.port = target.tls ? 443 : 80;
    CheckReread(line, scheme + host + target.parameter, defaultPort);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const std::optional<PastedTarget> target = ParsePastedTarget(line);
    if (!target) {
        return 0;
    }
    CheckFields(line, *target);
    CheckRoundTrip(line, *target);
    return 0;
}
