/*
 * Reads one pasted line as a whole target or refuses it. A line with white space or control
 * characters is refused first; then "://" decides between a URL, read by ReadUrl, and host:port.
 * Both ways go through ReadHostPort, which refuses a malformed host or port instead of mending it,
 * so the caller gets a complete target or nothing.
 */
#include "pasteurl.h"

#include "csock.h"

#include <algorithm>

namespace {

constexpr std::string_view kSchemeEnd = "://";
constexpr unsigned short kHttpPort = 80;
constexpr unsigned short kHttpsPort = 443;
constexpr int kPortMaxDigits = 5;
constexpr unsigned kPortMax = 65535;

// ASCII alone, whatever the locale: the program's locale is the desktop's.
bool Digit(char c) {
    return c >= '0' && c <= '9';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool Unreserved(char c) {
    return Digit(c) || (Lower(c) >= 'a' && Lower(c) <= 'z') || c == '-' || c == '.' || c == '_' ||
           c == '~';
}

// Only the first text is folded, so the second has to be given in lower case.
bool EqualsNoCase(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() && std::equal(text.begin(), text.end(), lower.begin(),
                                                     [](char a, char b) { return Lower(a) == b; });
}

// At most five digits are taken before any sum is made, so the value stays at 99999 or below and
// cannot overflow. Leading zeros count as digits: "00080" is 80, while "000080" is refused.
std::optional<unsigned short> Port(std::string_view digits) {
    if (digits.empty() || digits.size() > kPortMaxDigits ||
        !std::all_of(digits.begin(), digits.end(), Digit)) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (char c : digits) {
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > kPortMax) {
        return std::nullopt;
    }
    return static_cast<unsigned short>(value);
}

// "[literal]" into the bare literal the address field reads, its zone after a plain "%".
std::optional<std::string> BracketedIpv6(std::string_view inside) {
    std::string bare;
    std::string zone;
    // A result of 1 is the case with a zone, which is then held to unreserved characters and may
    // not be empty. The zone goes back on after a plain "%", and the check below sees the literal
    // together with it.
    if (SockSplitZone(inside, true, &bare, &zone) == 1) {
        if (zone.empty() || !std::all_of(zone.begin(), zone.end(), Unreserved)) {
            return std::nullopt;
        }
        bare += "%" + zone;
    }
    if (SockBracketBareIpv6(bare.c_str(), nullptr) != 1) {
        return std::nullopt;
    }
    return bare;
}

struct HostPort {
    std::string host;
    std::optional<unsigned short> port;
};

// "host", "host:port", "[v6]" or "[v6]:port"; nothing when the host or the port is malformed
// (a port that is there but empty included).
std::optional<HostPort> ReadHostPort(std::string_view text) {
    HostPort result;
    std::string_view rest;
    // The bracket has to be looked for first: the colons inside an IPv6 literal would otherwise be
    // taken for the start of a port.
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        std::optional<std::string> literal = BracketedIpv6(text.substr(1, close - 1));
        if (!literal) {
            return std::nullopt;
        }
        result.host = *literal;
        rest = text.substr(close + 1);
    } else {
        // Splits at the first colon. A bare "fe80::1" gives the host "fe80" and the port text
        // ":1", which is not all digits, so it is refused; "::1" fails on its empty host.
        const size_t colon = text.find(':');
        std::string_view host = text.substr(0, colon);
        if (host.empty() || !std::all_of(host.begin(), host.end(), Unreserved)) {
            return std::nullopt;
        }
        result.host = std::string(host);
        rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
    }
    // No port is still a result here. Whether one is needed is for the caller to decide: a URL
    // falls back to its default, host:port does not.
    if (rest.empty()) {
        return result;
    }
    // What follows the host has to be a colon and a port. "[::1]x" and "host:" both end with no
    // port and are refused.
    result.port = rest.front() == ':' ? Port(rest.substr(1)) : std::nullopt;
    return result.port ? std::optional<HostPort>(result) : std::nullopt;
}

std::optional<PastedTarget> ReadUrl(std::string_view scheme, std::string_view rest) {
    PastedTarget target;
    target.url = true;
    if (EqualsNoCase(scheme, "https")) {
        target.tls = true;
    } else if (!EqualsNoCase(scheme, "http")) {
        return std::nullopt;
    }
    // The authority ends at the first "/", "?" or "#". The min turns npos, when there is none of
    // them, into the length of the text.
    const size_t authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
    const std::string_view authority = rest.substr(0, authorityEnd);
    // Looked for in the authority alone, so an "@" in the path or query does no harm.
    if (authority.find('@') != std::string_view::npos) {
        return std::nullopt;
    }
    std::optional<HostPort> hostPort = ReadHostPort(authority);
    if (!hostPort) {
        return std::nullopt;
    }
    target.address = hostPort->host;
    target.port = hostPort->port.value_or(target.tls ? kHttpsPort : kHttpPort);
    std::string_view request = rest.substr(authorityEnd);
    // Cuts the fragment. Without a "#", find gives npos and substr keeps everything.
    request = request.substr(0, request.find('#'));
    target.parameter =
        (request.empty() || request.front() != '/' ? "/" : "") + std::string(request);
    return target;
}

// Unicode's white space beyond ASCII and the C1 controls, in UTF-8: a line copied from a web
// page often ends in a no-break space, and no URL holds one unescaped.
bool HasWideSpaceOrControl(std::string_view line) {
    constexpr std::string_view kSpaces[] = {
        "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007",
        "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
    };
    // U+0080 to U+00BF are the byte C2 and a second byte equal to the code, so a no-break space is
    // C2 A0. A C2 as the last byte has no second one to read, and the loop ends there.
    for (size_t at = line.find('\xC2'); at != std::string_view::npos && at + 1 < line.size();
         at = line.find('\xC2', at + 1)) {
        const auto next = static_cast<unsigned char>(line[at + 1]);
        if (next >= 0x80 && next <= 0xA0) { // U+0080 to U+00A0
            return true;
        }
    }
    return std::any_of(std::begin(kSpaces), std::end(kSpaces), [line](std::string_view space) {
        return line.find(space) != std::string_view::npos;
    });
}

} // namespace

std::optional<PastedTarget> ParsePastedTarget(std::string_view line) {
    // The cast matters where char is signed: the bytes of UTF-8 text from 0x80 up would be
    // negative and count as control characters.
    if (std::any_of(line.begin(), line.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '\x7f'; }) ||
        HasWideSpaceOrControl(line)) {
        return std::nullopt;
    }
    const size_t schemeEnd = line.find(kSchemeEnd);
    if (schemeEnd != std::string_view::npos) {
        return ReadUrl(line.substr(0, schemeEnd), line.substr(schemeEnd + kSchemeEnd.size()));
    }
    std::optional<HostPort> hostPort = ReadHostPort(line);
    // A plain name without a port is not a target.
    if (!hostPort || !hostPort->port) {
        return std::nullopt;
    }
    PastedTarget target;
    target.address = hostPort->host;
    target.port = *hostPort->port;
    return target;
}
