// Writing a file so that it is either all there or not changed at all.
#pragma once

#include <string>
#include <string_view>

class QString;

// Writes the bytes to a temporary file beside path and renames it to path only once all of
// them are written, so a failure leaves no half-written file behind, and an existing file
// either whole or as it was. A path that names something other than a regular file (a FIFO,
// a device, a folder, a socket, or a link to one) is refused and left alone: renaming over it
// would replace it. Returns an empty string on success, else why it failed.
std::string WriteWholeFile(const QString& path, std::string_view bytes);
