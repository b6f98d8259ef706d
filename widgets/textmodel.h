// The text of a read-only pane and its measures, with no widget: the lines, the width of each
// character in one font, and Qt layouts of the lines that must be shaped whole.
//
// Positions count the characters shown: a byte kept as one unit and shown as \xHH is four of
// them (see MarkedText). Lines are measured the first time something asks about them, so that
// only characters in sight are ever looked up in the fonts. Advances are measured with kerning and
// ligatures off, so that they add up to the width drawn; a long line keeps the x of every 256th
// character so that no question about it walks it from the start. Fonts need a QGuiApplication, no
// window.
#pragma once

#include "escapes.h"
#include "markedtext.h"
#include "textrange.h"

#include <QFont>
#include <QHash>
#include <QString>
#include <QtGlobal>

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

class QTextLayout;

class TextModel {
public:
    // A character of a line and the x of its left edge, from the line's start.
    struct Spot {
        int index;
        qreal x;
    };

    TextModel();
    ~TextModel();
    TextModel(const TextModel&) = delete;
    TextModel& operator=(const TextModel&) = delete;

    // Lines are separated by '\n'.
    void SetText(const QString& text);
    void SetText(MarkedText text);
    // The text as shown, every escaped byte written out; with escaped bytes, written out on the
    // first call and kept until the next text.
    QString Text() const;
    QString Mid(int position, int length) const;
    QChar At(int position) const {
        return m_unitPositions.empty() ? m_units[position] : EscapedAt(position);
    }
    int Size() const { return m_size; }
    bool Marked(int position) const;
    // The marked runs within [from, to), cut at its ends; runs that touch are one.
    std::vector<TextRange> Marks(int from, int to) const;
    int LineCount() const { return static_cast<int>(m_lineStarts.size()); }
    int LineOf(int position) const;
    int LineStart(int line) const { return m_lineStarts[line]; }
    // The index of the line's '\n', or the end of the text for the last line.
    int LineEnd(int line) const;

    // The font shaped lines are laid out in; the others are drawn in DrawingFont().
    void SetFont(const QFont& font);
    const QFont& DrawingFont() const { return m_font; }
    qreal Ascent() const { return m_ascent; }
    int LineHeight() const { return m_lineHeight; }
    // Room drawn for a selected line break.
    qreal SpaceWidth() const { return m_asciiAdvances[' ']; }

    qreal LineWidth(int line) const;
    // The widest line measured so far.
    qreal Widest() const { return m_widest; }

    // x of the left edge of the character at position, from its line's start.
    qreal XOf(int position) const;
    // The position in the line nearest to x.
    int IndexAtX(int line, qreal x) const;

    // The line's own layout when Qt lays it out whole, else null. Valid until the next call.
    // Its text starts with a left-to-right override (U+202D), so a character at offset i of the
    // line is at i + kShapedLead in the layout.
    const QTextLayout* ShapedLayout(int line) const;
    static constexpr int kShapedLead = 1;
    // An edited text keeps the usual order: right-to-left runs are reordered as typed, in a
    // left-to-right line (the lead is a left-to-right mark instead). Set before the text.
    void SetUsualOrder(bool usual) { m_usualOrder = usual; }

    // For walking a line that is not shaped: the first character whose right edge lies at or
    // past x (the line's end when there is none), ...
    Spot FirstReaching(int line, qreal x) const;
    // ... the x after the character at index when it starts at x, tabs included, ...
    qreal XAfter(int index, qreal x) const;
    // ... and the index of the next character: the halves of a surrogate pair are one.
    int NextCharacter(int index) const;

private:
    // A unit, and the position of the first character it shows.
    struct Unit {
        int index;
        int position;
    };

    static constexpr int kCheckpointSpacing = 256;
    // With escaped bytes in the text, the position of every this many units is kept: one
    // word of flags.
    static constexpr size_t kUnitSpacing = UnitFlags::kBits;
    static constexpr int kEscapeLength = static_cast<int>(kByteEscapeLength);
    // Past this, a unit is found from the kept positions rather than by walking on.
    static constexpr int kWalkLimit = static_cast<int>(kUnitSpacing) * kEscapeLength;
    // Lines whose characters join, combine or run right to left are laid out by Qt as a whole
    // when no longer than this; longer ones are measured character by character like the rest.
    static constexpr int kShapedLineLimit = 8192;
    static constexpr int kShapedCharactersKept = 256 * 1024;

    // The unit that shows the character at position.
    Unit Locate(int position) const;
    // At() and Mid() in a text with escaped bytes.
    QChar EscapedAt(int position) const;
    QString WriteOut(int position, int length) const;
    bool Escaped(int unit) const { return m_escaped[static_cast<size_t>(unit)]; }
    void FindLines();
    // The position of the first character the unit shows; the end of the text past the last.
    int PositionOf(size_t unit) const;

    // Width of one code point at index, 0 for the second half of a surrogate pair.
    qreal AdvanceAt(int index) const;
    char32_t CodePointAt(int index) const;
    // The last checkpoint at or before index, or left of x; the line's start when there is none.
    Spot CheckpointBefore(int line, int index) const;
    Spot CheckpointLeftOf(int line, qreal x) const;
    const std::vector<Spot>& Checkpoints(int line) const;
    void Measure(int line) const;
    bool LineNeedsShaping(int start, int end) const;
    void ForgetMeasures();

    QString m_units;
    UnitFlags m_escaped;
    UnitFlags m_marked;
    int m_size = 0;
    // Only with escaped bytes: the position of unit k * kUnitSpacing at k, and the last unit
    // located, from which the next position after it is found by walking on.
    std::vector<int> m_unitPositions;
    mutable Unit m_located{0, 0};
    mutable QString m_writtenOut;
    std::vector<int> m_lineStarts{0};
    // Per line: its width, negative until measured; checkpoints only for the long lines.
    mutable std::vector<float> m_widths;
    mutable std::unordered_map<int, std::vector<Spot>> m_checkpoints;
    mutable std::vector<bool> m_shapedLines;
    mutable std::unordered_map<int, std::unique_ptr<QTextLayout>> m_layouts;
    mutable int m_layoutCharacters = 0;
    mutable qreal m_widest = 0;

    bool m_usualOrder = false;
    QFont m_layoutFont;
    QFont m_font;
    qreal m_ascent = 0;
    int m_lineHeight = 1;
    std::array<qreal, 128> m_asciiAdvances{};
    mutable QHash<char32_t, qreal> m_advances;
};
