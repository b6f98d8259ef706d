// Which bytes below 0x80 show as they are, which break lines, and which are control bytes.
#pragma once

// 0x20 to 0x7E.
constexpr bool IsPrintableAscii(unsigned char byte) {
    return byte >= 0x20 && byte < 0x7F;
}

// What every view of the bytes shows as it is: printable ASCII and the tab.
constexpr bool IsShownAsIs(unsigned char byte) {
    return byte == '\t' || IsPrintableAscii(byte);
}

constexpr bool IsLineBreakByte(unsigned char byte) {
    return byte == '\r' || byte == '\n';
}

// The C0 controls and DEL, tab and line breaks among them.
constexpr bool IsControlByte(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}
