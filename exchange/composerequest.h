// The request bytes from the window's field values: no widgets, no state.
//
// - The port text reads as atoi reads it (the int range saturated), its low 16 bits kept.
// - An empty address, or a port that reads as 0, makes no request.
// - GET and POST send fixed header lines in a fixed order; POST adds the body's length and the
//   body. The parameter and the body go out as they are.
// - The address goes into Host: as typed, but a bare IPv6 literal in brackets, without its zone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The field texts, which the caller keeps alive.
struct RequestFields {
    std::string_view address;
    std::string_view port;
    std::string_view parameter;
    std::string_view body;
};

// The port rule of the port field.
unsigned short PortFromText(std::string_view text);

// The request, or nothing when the fields are unusable.
std::optional<std::string> ComposeRequest(bool isGet, const RequestFields& fields);
