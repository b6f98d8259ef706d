/*
 * Wraps plain text as a MarkedText, setting one run of mark flags for each range.
 */
#include "markedtext.h"

MarkedText WithMarks(const QString& text, const std::vector<TextRange>& marks) {
    MarkedText made{text, {}, {}};
    for (const TextRange& mark : marks) {
        made.marks.Set(static_cast<size_t>(mark.start), static_cast<size_t>(mark.length));
    }
    return made;
}
