// The program's part of the hex face of the panes that show bytes (see HexFaceOf): the toggle's
// label, copying the selected bytes in the raw text language, so that they can be pasted into a
// RAW request, and going to an offset the user types.
#pragma once

#include <optional>
#include <string_view>

class HexView;
class TextView;

// The pane's hex view, made with the program's items on the first call.
HexView& HexPaneOf(TextView& pane);

// An offset as the user types it, spaces around it allowed:
// - hex after 0x or 0X ("0x4d2"), or with a leading zero as the offset column writes them
//   ("000004d2"), or when it holds any of a to f in either case ("4d2");
// - otherwise decimal, commas between the digits allowed ("1234", "1,234").
// Nothing for anything else, or for more than 15 hex digits.
std::optional<long long> ParseOffset(std::string_view text);
