/*
 * Keeps a text as UTF-16 units with flags, and answers in positions, the characters as shown, of
 * which an escaped byte takes four. SetText finds the line starts and drops old measures; widths,
 * checkpoints and layouts are then made line by line when asked for. Locate turns a position into
 * a unit, PositionOf a unit into a position. Measure decides whether Qt shapes a line or its
 * advances are summed, and must run before m_shapedLines or m_checkpoints is read for that line.
 * Const methods fill these caches, so a query changes state too.
 */
#include "textmodel.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

namespace {

// The four characters an escaped byte shows as.
std::array<char16_t, kByteEscapeLength> EscapeOf(char16_t byte) {
    return ByteEscape<char16_t>(static_cast<unsigned char>(byte));
}

// Tab stops every 80 pixels, as in Qt's editable panes.
constexpr qreal kTabStop = 80;

qreal TabStop(qreal x) {
    // The stop is strictly to the right, so a tab always has width: x = 0 gives 80 and x = 80
    // gives 160.
    return (std::floor(x / kTabStop) + 1) * kTabStop;
}

// Characters that Qt must shape together with their neighbours to draw them right: marks,
// conjoining Hangul jamo, joiners and right-to-left letters.
bool NeedsShaping(char32_t codePoint) {
    if (codePoint < 0x0300) {
        return false;
    }
    if ((codePoint >= 0x1100 && codePoint <= 0x11FF) ||
        (codePoint >= 0xA960 && codePoint <= 0xA97F) ||
        (codePoint >= 0xD7B0 && codePoint <= 0xD7FF) || codePoint == 0x200C ||
        codePoint == 0x200D || (codePoint >= 0x1F1E6 && codePoint <= 0x1F1FF)) {
        return true;
    }
    if (QChar::isMark(codePoint)) {
        return true;
    }
    switch (QChar::direction(codePoint)) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirRLI:
        return true;
    default:
        return false;
    }
}

} // namespace

TextModel::TextModel() {
    SetFont(QFont());
}

TextModel::~TextModel() = default;

void TextModel::SetText(const QString& text) {
    SetText(MarkedText{text, {}, {}});
}

// FindLines must run before ForgetMeasures, which sizes its tables by the number of lines. The
// located unit and the written-out copy belong to the old text; a null m_writtenOut means not
// written yet.
void TextModel::SetText(MarkedText text) {
    m_units = std::move(text.units);
    m_escaped = std::move(text.escapedBytes);
    m_marked = std::move(text.marks);
    m_located = {0, 0};
    m_writtenOut = QString();
    FindLines();
    ForgetMeasures();
}

void TextModel::FindLines() {
    m_lineStarts.assign(1, 0);
    m_unitPositions.clear();
    const auto units = static_cast<size_t>(m_units.size());
    // Every escaped byte before a unit moves it on by three more positions than its index.
    if (!m_escaped.None()) {
        m_unitPositions.reserve(units / kUnitSpacing + 1);
        size_t escapes = 0;
        // The last word is included, so that PositionOf(units) has an entry even when the units
        // fill their words exactly. Each entry counts the escapes before its word: with two in
        // word 0, entry 1 is kUnitSpacing + 6.
        for (size_t word = 0; word <= units / kUnitSpacing; ++word) {
            m_unitPositions.push_back(
                static_cast<int>(word * kUnitSpacing + (kEscapeLength - 1) * escapes));
            escapes += static_cast<size_t>(std::popcount(m_escaped.Word(word)));
        }
    }
    for (qsizetype at = m_units.indexOf(u'\n'); at >= 0; at = m_units.indexOf(u'\n', at + 1)) {
        const auto unit = static_cast<size_t>(at);
        // An escaped byte of value 0x0A shows as \x0A and breaks no line.
        if (!m_escaped[unit]) {
            m_lineStarts.push_back(PositionOf(unit) + 1);
        }
    }
    m_size = PositionOf(units);
}

// Adds three for each escaped byte before the unit: with units 1 and 3 escaped, unit 4 is at 4 + 3
// * 2 = 10.
int TextModel::PositionOf(size_t unit) const {
    if (m_unitPositions.empty()) {
        return static_cast<int>(unit);
    }
    const size_t word = unit / kUnitSpacing;
    const size_t offset = unit % kUnitSpacing;
    // The shift drops the flags of the unit itself and of those after it. Offset 0 is kept apart
    // because shifting a word by its full width is undefined.
    const std::uint64_t before = offset == 0 ? 0 : m_escaped.Word(word) << (kUnitSpacing - offset);
    return m_unitPositions[word] + static_cast<int>(offset) +
           (kEscapeLength - 1) * std::popcount(before);
}

// Finds the unit that covers a position, and where that unit begins. When an escaped unit stands
// between two plain ones they begin at 0, 1 and 5, so position 3 gives {1, 1}. The size itself
// gives the last unit if there are escapes.
TextModel::Unit TextModel::Locate(int position) const {
    if (m_unitPositions.empty()) {
        return {position, position};
    }
    // Walking on or back from the last unit located serves the walks along a line; anything
    // else starts from the nearest kept position.
    Unit unit = m_located;
    if (position < unit.position && unit.position - position < kWalkLimit) {
        while (unit.position > position) {
            --unit.index;
            unit.position -= Escaped(unit.index) ? kEscapeLength : 1;
        }
    } else if (position < unit.position || position - unit.position >= kWalkLimit) {
        auto after = std::upper_bound(m_unitPositions.begin(), m_unitPositions.end(), position);
        const auto word = static_cast<size_t>(after - m_unitPositions.begin()) - 1;
        unit = {static_cast<int>(word * kUnitSpacing), m_unitPositions[word]};
    }
    const int last = static_cast<int>(m_units.size()) - 1;
    for (;;) {
        const int next = unit.position + (Escaped(unit.index) ? kEscapeLength : 1);
        if (next > position || unit.index >= last) {
            break;
        }
        unit = {unit.index + 1, next};
    }
    m_located = unit;
    return unit;
}

QChar TextModel::EscapedAt(int position) const {
    const Unit unit = Locate(position);
    const QChar value = m_units[unit.index];
    if (!Escaped(unit.index)) {
        return value;
    }
    return EscapeOf(value.unicode())[static_cast<size_t>(position - unit.position)];
}

QString TextModel::Mid(int position, int length) const {
    position = std::clamp(position, 0, m_size);
    length = std::clamp(length, 0, m_size - position);
    if (m_unitPositions.empty()) {
        return m_units.mid(position, length);
    }
    // A request for everything, or a copy already written out, goes through Text(); other ranges
    // are written alone, so that a short one does not expand the whole text.
    if (length == m_size || !m_writtenOut.isNull()) {
        return Text().mid(position, length);
    }
    return WriteOut(position, length);
}

// The range must lie within the text, as Mid makes sure, since the loop ends only when length
// characters are out. It may begin inside an escape: with an escaped byte at 0, three characters
// from position 2 are its last two and one of the next unit.
QString TextModel::WriteOut(int position, int length) const {
    QString out;
    if (length == 0) {
        return out;
    }
    out.reserve(length);
    const Unit first = Locate(position);
    int skip = position - first.position;
    for (int unit = first.index; out.size() < length; ++unit) {
        const QChar value = m_units[unit];
        if (Escaped(unit)) {
            const std::array<char16_t, kEscapeLength> escape = EscapeOf(value.unicode());
            const int take = std::min(kEscapeLength - skip, length - static_cast<int>(out.size()));
            out.append(reinterpret_cast<const QChar*>(escape.data() + skip), take);
        } else {
            out.append(value);
        }
        skip = 0;
    }
    return out;
}

QString TextModel::Text() const {
    if (m_unitPositions.empty()) {
        return m_units;
    }
    // Written out once: a screen reader asks for the whole text again and again.
    if (m_writtenOut.isNull()) {
        m_writtenOut = WriteOut(0, m_size);
    }
    return m_writtenOut;
}

bool TextModel::Marked(int position) const {
    return !m_marked.None() && position >= 0 && position < m_size &&
           m_marked[static_cast<size_t>(Locate(position).index)];
}

// Cuts each marked unit to the range and joins runs that touch. With a marked escaped byte at 0
// and a marked plain unit at 4, the range 2 to 5 gives {2, 2}, then extends it to {2, 3}.
std::vector<TextRange> TextModel::Marks(int from, int to) const {
    std::vector<TextRange> runs;
    from = std::clamp(from, 0, m_size);
    to = std::clamp(to, from, m_size);
    if (m_marked.None() || from == to) {
        return runs;
    }
    Unit unit = Locate(from);
    for (int position = unit.position; position < to; ++unit.index) {
        const int next = position + (Escaped(unit.index) ? kEscapeLength : 1);
        if (m_marked[static_cast<size_t>(unit.index)]) {
            const int start = std::max(position, from);
            const int end = std::min(next, to);
            if (!runs.empty() && runs.back().start + runs.back().length == start) {
                runs.back().length = end - runs.back().start;
            } else {
                runs.push_back({start, end - start});
            }
        }
        position = next;
    }
    return runs;
}

int TextModel::LineOf(int position) const {
    auto after = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), position);
    return static_cast<int>(after - m_lineStarts.begin()) - 1;
}

int TextModel::LineEnd(int line) const {
    return line + 1 < LineCount() ? m_lineStarts[line + 1] - 1 : m_size;
}

void TextModel::SetFont(const QFont& font) {
    m_layoutFont = font;
    m_font = font;
    // Measured advances add up to drawn widths only without kerning and ligatures.
    m_font.setKerning(false);
    m_font.setStyleStrategy(QFont::PreferNoShaping);
    const QFontMetricsF metrics(m_font);
    m_ascent = metrics.ascent();
    m_lineHeight = std::max(1, qCeil(metrics.lineSpacing()));
    for (size_t c = 0; c < m_asciiAdvances.size(); ++c) {
        m_asciiAdvances[c] = metrics.horizontalAdvance(QChar(static_cast<char16_t>(c)));
    }
    m_advances.clear();
    ForgetMeasures();
}

qreal TextModel::LineWidth(int line) const {
    Measure(line);
    return m_widths[line];
}

char32_t TextModel::CodePointAt(int index) const {
    const char16_t unit = At(index).unicode();
    return NextCharacter(index) == index + 2 ? QChar::surrogateToUcs4(unit, At(index + 1).unicode())
                                             : unit;
}

int TextModel::NextCharacter(int index) const {
    const bool pair =
        index + 1 < Size() && At(index).isHighSurrogate() && At(index + 1).isLowSurrogate();
    return index + (pair ? 2 : 1);
}

qreal TextModel::AdvanceAt(int index) const {
    const char16_t unit = At(index).unicode();
    if (unit < m_asciiAdvances.size()) {
        return m_asciiAdvances[unit];
    }
    // A pair's whole width is counted at its high half, so that XOf can add up unit by unit
    // without counting it twice.
    if (QChar::isLowSurrogate(unit) && index > 0 && NextCharacter(index - 1) == index + 1) {
        return 0;
    }
    const char32_t codePoint = CodePointAt(index);
    auto found = m_advances.constFind(codePoint);
    if (found != m_advances.constEnd()) {
        return *found;
    }
    const QFontMetricsF metrics(m_font);
    const qreal advance = QChar::requiresSurrogates(codePoint)
                              ? metrics.horizontalAdvance(QString::fromUcs4(&codePoint, 1))
                              : metrics.horizontalAdvance(QChar(static_cast<char16_t>(codePoint)));
    m_advances.insert(codePoint, advance);
    return advance;
}

qreal TextModel::XAfter(int index, qreal x) const {
    // A tab's width depends on where it begins, so it comes from x and not from the advance table.
    return At(index) == u'\t' ? TabStop(x) : x + AdvanceAt(index);
}

// Gives the last checkpoint at or before the index, so that a walk covers little of a long line;
// without one, the line's start at x 0.
TextModel::Spot TextModel::CheckpointBefore(int line, int index) const {
    const std::vector<Spot>& points = Checkpoints(line);
    auto after = std::upper_bound(points.begin(), points.end(), index,
                                  [](int i, const Spot& p) { return i < p.index; });
    return after != points.begin() ? *(after - 1) : Spot{m_lineStarts[line], 0};
}

TextModel::Spot TextModel::CheckpointLeftOf(int line, qreal x) const {
    const std::vector<Spot>& points = Checkpoints(line);
    auto after = std::upper_bound(points.begin(), points.end(), x,
                                  [](qreal v, const Spot& p) { return v < p.x; });
    return after != points.begin() ? *(after - 1) : Spot{m_lineStarts[line], 0};
}

const std::vector<TextModel::Spot>& TextModel::Checkpoints(int line) const {
    static const std::vector<Spot> none;
    Measure(line);
    auto found = m_checkpoints.find(line);
    return found != m_checkpoints.end() ? found->second : none;
}

qreal TextModel::XOf(int position) const {
    const int line = LineOf(position);
    Measure(line);
    if (const QTextLayout* layout = ShapedLayout(line)) {
        // The layout's text begins with an added direction control, so its cursor runs kShapedLead
        // ahead of the line's own indexes.
        return layout->lineAt(0).cursorToX(position - m_lineStarts[line] + kShapedLead);
    }
    Spot from = CheckpointBefore(line, position);
    qreal x = from.x;
    for (int i = from.index; i < position; ++i) {
        x = XAfter(i, x);
    }
    return x;
}

int TextModel::IndexAtX(int line, qreal x) const {
    Measure(line);
    if (const QTextLayout* layout = ShapedLayout(line)) {
        return m_lineStarts[line] + std::max(layout->lineAt(0).xToCursor(x) - kShapedLead, 0);
    }
    const int end = LineEnd(line);
    Spot from = CheckpointLeftOf(line, x);
    qreal left = from.x;
    for (int i = from.index; i < end; i = NextCharacter(i)) {
        const qreal right = XAfter(i, left);
        // The nearer edge wins: for a character from 10 to 20, x = 14 gives its index and x = 15
        // goes on to the next.
        if (x < (left + right) / 2) {
            return i;
        }
        left = right;
    }
    return end;
}

// Finds a character whose right edge is at or past x, and gives its index and left edge: with
// edges at 0, 10 and 20 in the first line, x = 15 gives {1, 10}. An x beyond the line gives the
// line's end.
TextModel::Spot TextModel::FirstReaching(int line, qreal x) const {
    const int end = LineEnd(line);
    Spot spot = CheckpointLeftOf(line, x);
    while (spot.index < end) {
        const qreal next = XAfter(spot.index, spot.x);
        if (next >= x) {
            break;
        }
        spot = {NextCharacter(spot.index), next};
    }
    return spot;
}

// A width of -1 marks a line as not measured. m_layoutCharacters counts what m_layouts holds, so
// the two are reset together.
void TextModel::ForgetMeasures() {
    m_widths.assign(m_lineStarts.size(), -1);
    m_shapedLines.assign(m_lineStarts.size(), false);
    m_checkpoints.clear();
    m_layouts.clear();
    m_layoutCharacters = 0;
    m_widest = 0;
}

void TextModel::Measure(int line) const {
    if (m_widths[line] >= 0) {
        return;
    }
    const int start = m_lineStarts[line];
    const int end = LineEnd(line);
    qreal x = 0;
    // The length is tested first, so a line over the limit is neither scanned for shaping nor laid
    // out, whatever it holds.
    if (end - start <= kShapedLineLimit && LineNeedsShaping(start, end)) {
        // Must be set before the call below, which returns null for a line without the flag.
        m_shapedLines[line] = true;
        x = ShapedLayout(line)->lineAt(0).naturalTextWidth();
    } else {
        std::vector<Spot> points;
        int next = start + kCheckpointSpacing;
        for (int i = start; i < end; i = NextCharacter(i)) {
            // Checkpoints fall on the starts of characters: when next lies inside a surrogate
            // pair, the character after the pair gets it.
            if (i >= next) {
                points.push_back({i, x});
                next = i + kCheckpointSpacing;
            }
            x = XAfter(i, x);
        }
        if (!points.empty()) {
            m_checkpoints.emplace(line, std::move(points));
        }
    }
    m_widths[line] = static_cast<float>(x);
    // Covers just the lines measured so far, so it can grow as others are asked for.
    m_widest = std::max(m_widest, x);
}

bool TextModel::LineNeedsShaping(int start, int end) const {
    for (int i = start; i < end; i = NextCharacter(i)) {
        if (At(i).unicode() >= 0x0300 && NeedsShaping(CodePointAt(i))) {
            return true;
        }
    }
    return false;
}

// The cache owns the layout: the pointer holds until a later call, or ForgetMeasures, clears
// m_layouts.
const QTextLayout* TextModel::ShapedLayout(int line) const {
    if (!m_shapedLines[line]) {
        return nullptr;
    }
    auto found = m_layouts.find(line);
    if (found != m_layouts.end()) {
        return found->second.get();
    }
    const int start = m_lineStarts[line];
    const int length = LineEnd(line) - start;
    // Each layout holds some 40 bytes a character; the cache is bounded by characters.
    if (m_layoutCharacters + length > kShapedCharactersKept) {
        // Cleared before the new layout goes in, so the line asked for is kept even when it passes
        // the bound alone.
        m_layouts.clear();
        m_layoutCharacters = 0;
    }
    m_layoutCharacters += length;
    // A line separator would end Qt's line early; a space of the same length keeps the indexes.
    QString text = Mid(start, length);
    text.replace(QChar::LineSeparator, u' ');
    // The text is shown in the order it came: the override makes every character left to right,
    // so no right-to-left run reorders the line or mirrors a bracket, while letters are still
    // shaped. The answer's own overrides and isolates are shown as escapes, never as text.
    text.prepend(QChar(m_usualOrder ? 0x200E : 0x202D));
    // Laid out whole, the line may keep the font's kerning and ligatures, and must be shaped.
    auto layout = std::make_unique<QTextLayout>(text, m_layoutFont);
    QTextOption option;
    // Unwrapped and given a very large width, the text makes a single QTextLine, the one lineAt(0)
    // reads elsewhere.
    option.setWrapMode(QTextOption::NoWrap);
    // The same stops as TabStop, so that tabs line up between shaped and summed lines.
    option.setTabStopDistance(kTabStop);
    option.setTextDirection(Qt::LeftToRight);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine textLine = layout->createLine();
    textLine.setLineWidth(std::numeric_limits<int>::max() / 256);
    // The same baseline as the lines measured character by character.
    textLine.setPosition(QPointF(0, m_ascent - textLine.ascent()));
    layout->endLayout();
    return m_layouts.emplace(line, std::move(layout)).first->second.get();
}
