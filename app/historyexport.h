// The history written to a HAR file the user picks: the selected records, or all of them.
#pragma once

#include <cstdint>
#include <vector>

class ExchangeHistory;
class QWidget;

// true when the file was written whole, false when there was nothing to write, the user chose no
// file, or writing failed (a message box says why, and an existing file stays as it was).
bool ExportHistory(const ExchangeHistory& history, const std::vector<uint64_t>& selected,
                   QWidget* parent);
