// Files read or written whole: written so that a file is either all there or not changed at all,
// read only when it is a regular file no larger than a limit.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class QIODevice;
class QString;

// Writes the bytes to a temporary file beside path and renames it to path only once all of
// them are written, so a failure leaves no half-written file behind, and an existing file
// either whole or as it was. A path that names something other than a regular file (a FIFO,
// a device, a folder, a socket, or a link to one) is refused and left alone: renaming over it
// would replace it. Returns an empty string on success, else why it failed.
std::string WriteWholeFile(const QString& path, std::string_view bytes);
// The same for bytes that write puts into the file as they are made, so that they need not all
// be in memory at once; write returns false when a write to the file failed.
std::string WriteWholeFileBy(const QString& path, const std::function<bool(QIODevice&)>& write);

// Reads the whole file at path into bytes. Something other than a regular file (a FIFO, whose
// open would wait for a writer, a device, a folder) is refused, and so is a file of more than
// limit bytes, whatever its size said when it was opened. Returns an empty string on success,
// else why it failed; bytes is then left as it was.
std::string ReadWholeFile(const QString& path, long long limit, std::string& bytes);
