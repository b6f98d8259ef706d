// A text the program made for a read-only pane: UTF-16 units, and two flags for each unit.
#pragma once

#include "textrange.h"
#include "unitflags.h"

#include <QString>

#include <vector>

// A unit flagged in escapedBytes stands for a byte that shows as its escape \xHH: it holds the
// byte's value and reads as those four characters, so that a binary answer keeps two bytes a
// byte instead of eight. A unit flagged in marks is the program's own writing rather than
// found text (see TextView).
struct MarkedText {
    QString units;
    UnitFlags escapedBytes;
    UnitFlags marks;
};

// Text with no escaped bytes, its marked runs given in order as ranges of units.
MarkedText WithMarks(const QString& text, const std::vector<TextRange>& marks);
