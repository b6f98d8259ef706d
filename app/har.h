// Records as a HAR 1.2 log, the format browsers' developer tools and HAR viewers open. Method,
// URL, headers and status are llhttp's reading of the bytes; the exact bytes each way go along
// in base64 (_quorvinRequestBase64, _quorvinResponseBase64), so nothing is lost.
#pragma once

#include <QByteArray>

#include <vector>

struct ExchangeRecord;
class QIODevice;

// The records in the order given, as UTF-8 JSON, written to the device one entry at a time, so
// that a long history is never held whole. False when a write failed.
bool WriteHarLog(QIODevice& out, const std::vector<const ExchangeRecord*>& records);
// The same log in memory.
QByteArray HarLog(const std::vector<const ExchangeRecord*>& records);
