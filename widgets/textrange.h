// A run of text by UTF-16 code units, as Qt's strings count them; no Qt needed to name one.
#pragma once

struct TextRange {
    int start;
    int length;
};
