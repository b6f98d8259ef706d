// Turns an answer's raw bytes into text for the response pane, hiding none of them.
#pragma once

#include <string>
#include <string_view>

// Valid UTF-8 stays as it is; CR LF, a lone LF and a lone CR each become one line break; TAB
// stays; every other control byte, DEL and every byte outside valid UTF-8 shows as \xHH.
std::string RenderAnswerText(std::string_view bytes);
