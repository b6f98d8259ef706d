// How a paste into the address field reads when it names a whole target: a URL
// (http://host[:port][/path][?query], or https) or host:port. Pure: no widget, no look-up.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct PastedTarget {
    // As the address field takes it: a name, dotted text, or a bare IPv6 literal with its zone
    // after "%" ("[fe80::1%25eth0]" gives "fe80::1%eth0"), so that Host: goes out without it.
    std::string address;
    unsigned short port = 0;
    // A URL sets the parameter and the TLS box as well; host:port leaves them alone.
    bool url = false;
    // The path and query, "/" for no path; a fragment is never sent, so it goes.
    std::string parameter;
    bool tls = false; // https
};

// The target the line names as a whole, or nothing when it is to be pasted as it is:
// - scheme http or https in any case, default port 80 or 443;
// - host: letters, digits, "-", ".", "_", "~", or an IPv6 literal in brackets ("[::1]",
//   "[fe80::1%25eth0]"); host:port needs the port;
// - port: 1 to 65535 in digits; "host:", "host:0" and "host:99999" are not a target;
// - nothing is a target with user info ("user@host": no credentials slip into the address),
//   with a space or a control character anywhere (Unicode's white space and the C1 controls
//   included), or a bare IPv6 literal ("::1", "fe80::1",
//   which read as host and port would be split wrongly).
std::optional<PastedTarget> ParsePastedTarget(std::string_view line);
