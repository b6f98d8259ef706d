// The characters that show nothing or reorder the text around them, which every view of an
// answer writes as \u{XXXX} instead: C1 controls, soft hyphen, zero-width characters and
// joiners, bidirectional marks, embeddings, overrides and isolates, the byte order mark, line
// and paragraph separators, variation selectors, tag characters and the other code points
// Unicode lets a font draw as nothing.
#pragma once

bool IsHiddenCharacter(char32_t point);
