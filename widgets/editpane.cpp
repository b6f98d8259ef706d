/*
 * Turns the text view into an editor: keys, drops, pastes and input methods become changes to
 * m_text, which the view is then given to show. Edits go through Apply, which records what was
 * removed and inserted as a step, joins it to the last one where typing or deleting runs on, and
 * trims the history. Undo and Redo replay those steps, and all three end in TextChanged, which
 * places the caret and emits Changed. SetText goes round this and empties the history. Painting
 * lays line-end marks, the composition and the caret over the view's own drawing.
 */
#include "editpane.h"

#include "panemenu.h"
#include "panesetting.h"
#include "textmodel.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>

#include <algorithm>
#include <array>

namespace {

// An input method is shown this much of the caret's line on either side.
constexpr int kSurroundingSpan = 1024;
// A field asks for room for this many x's, and a line at least this high with room around it.
constexpr int kHintedCharacters = 17;
constexpr int kLeastLineHeight = 14;
constexpr int kLineSpace = 2;

// The bytes of what a step's changes removed and inserted.
template <typename Changes> qsizetype BytesOf(const Changes& changes) {
    // Replacing "abc" with "de" counts 5 units, so 10 bytes; the step's own bookkeeping is not
    // counted.
    qsizetype units = 0;
    for (const auto& made : changes) {
        units += made.removed.size() + made.inserted.size();
    }
    return units * static_cast<qsizetype>(sizeof(QChar));
}

enum class Move {
    CharLeft,
    CharRight,
    WordLeft,
    WordRight,
    LineStart,
    LineEnd,
    Up,
    Down,
    PageUp,
    PageDown,
    Start,
    End
};

struct MoveKey {
    QKeySequence::StandardKey move;
    QKeySequence::StandardKey select;
    Move where;
};

constexpr std::array<MoveKey, 12> kMoveKeys{{
    {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Move::CharLeft},
    {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Move::CharRight},
    {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, Move::WordLeft},
    {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, Move::WordRight},
    {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Move::LineStart},
    {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Move::LineEnd},
    {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Move::Up},
    {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Move::Down},
    {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, Move::PageUp},
    {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Move::PageDown},
    {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Move::Start},
    {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Move::End},
}};

bool IsVertical(Move where) {
    return where == Move::Up || where == Move::Down || where == Move::PageUp ||
           where == Move::PageDown;
}

// The first row that matches wins. *select is written only on a match, so callers start it as
// false.
const MoveKey* FindMoveKey(const QKeyEvent& event, bool* select) {
    for (const MoveKey& key : kMoveKeys) {
        if (event.matches(key.move) || event.matches(key.select)) {
            *select = event.matches(key.select);
            return &key;
        }
    }
    return nullptr;
}

// Both halves of a surrogate pair and combining marks count as word characters, so that a word
// step does not stop in the middle of what is drawn as one character.
bool IsWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c.isSurrogate() || c.isMark();
}

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// Every line break that comes in, CR LF, a lone CR or a Unicode separator, is a '\n'.
QString WithLineFeeds(QString text) {
    // The pair has to go first: once a lone CR was turned into a line feed, "a\r\nb" would come
    // out with two breaks instead of one.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

// Text a key types: printable, not a shortcut. AltGr comes as Ctrl+Alt on some systems.
bool IsTypedText(const QKeyEvent& event) {
    const QString text = event.text();
    if (text.isEmpty()) {
        return false;
    }
    // Ctrl or Alt alone makes a shortcut.
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // True when exactly one of Ctrl and Alt is down: Ctrl+A is turned away here, while Ctrl+Alt
    // with a key goes on to the test of its text.
    if (((modifiers & Qt::ControlModifier) != 0) != ((modifiers & Qt::AltModifier) != 0) ||
        (modifiers & Qt::MetaModifier) != 0) {
        return false;
    }
    // Only the first unit is tested. Half a surrogate pair and format characters such as the
    // zero-width joiner are not printable by isPrint, so they are let in by name; control
    // characters other than the tab stay out.
    const QChar first = text.front();
    return first.isPrint() || first.isSurrogate() || first == u'\t' ||
           first.category() == QChar::Other_Format;
}

} // namespace

EditPane::EditPane(QWidget* parent) : TextView(parent) {
    Model().SetUsualOrder(true);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The viewport is the connection's context, so the connection ends when the viewport is
    // destroyed.
    connect(&PaneSetting::LineEnds(), &PaneSetting::Changed, viewport(),
            [this] { viewport()->update(); });
    // Each tick flips the caret and repaints just its box, one pixel wider on either side, not the
    // whole viewport.
    connect(&m_blink, &QTimer::timeout, this, [this] {
        m_caretShown = !m_caretShown;
        viewport()->update(CaretBox().toAlignedRect().adjusted(-1, 0, 1, 0));
    });
}

EditPane::~EditPane() = default;

void EditPane::SetSingleLine(bool single) {
    m_singleLine = single;
    const Qt::ScrollBarPolicy bars = single ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    setVerticalScrollBarPolicy(bars);
    setHorizontalScrollBarPolicy(bars);
    SetTopMargin(single ? CentredTop() : kMargin);
    updateGeometry();
}

// A viewport 30 high with lines of 16 gives 7; one lower than the line gives 0, so the text starts
// at the top and not above it.
int EditPane::CentredTop() const {
    return std::max(0, (viewport()->height() - LineHeight()) / 2);
}

// The margin is set first, so that the base's own resize work already finds the new one.
void EditPane::resizeEvent(QResizeEvent* event) {
    if (m_singleLine) {
        SetTopMargin(CentredTop());
    }
    TextView::resizeEvent(event);
}

// A field's size is the dialog's, so a new font's line height comes without a resize.
void EditPane::changeEvent(QEvent* event) {
    TextView::changeEvent(event);
    if (m_singleLine && event->type() == QEvent::FontChange) {
        SetTopMargin(CentredTop());
        UpdateScrollBars();
        EnsureVisible(Position());
    }
}

// As a line edit measures itself: room for a line of that width within the style's frame.
QSize EditPane::LineSize(int textWidth) const {
    const QFontMetrics metrics(font());
    const int frame = 2 * frameWidth();
    // With a font 12 high and a frame 1 wide, the height is 14 + 2 + 2 = 18: the least line height
    // wins over the font's.
    return {textWidth + 2 * kMargin + frame,
            std::max(metrics.height(), kLeastLineHeight) + kLineSpace + frame};
}

QSize EditPane::sizeHint() const {
    if (!m_singleLine) {
        return TextView::sizeHint();
    }
    // The style may set the font only when the widget is polished; measured earlier, the hint
    // could be for another font.
    ensurePolished();
    return LineSize(QFontMetrics(font()).horizontalAdvance(u'x') * kHintedCharacters);
}

QSize EditPane::minimumSizeHint() const {
    if (!m_singleLine) {
        return TextView::minimumSizeHint();
    }
    ensurePolished();
    return LineSize(QFontMetrics(font()).maxWidth());
}

// An enter event is a move event too, so one rule answers both.
void EditPane::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void EditPane::dragMoveEvent(QDragMoveEvent* event) {
    if (!m_readOnly && event->mimeData() != nullptr && event->mimeData()->hasText()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

int EditPane::DropPosition(QPoint point) const {
    return PositionAt(point);
}

// Setting the caret first drops the selection, so the text goes in at the drop point and does not
// replace what was selected elsewhere.
void EditPane::InsertDropped(QDropEvent* event, const QString& text) {
    SetCaretPosition(DropPosition(event->position().toPoint()));
    Insert(text);
    event->acceptProposedAction();
    setFocus();
}

void EditPane::dropEvent(QDropEvent* event) {
    if (m_readOnly || event->mimeData() == nullptr || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    InsertDropped(event, event->mimeData()->text());
}

const QString& EditPane::LineEndMark() {
    static const QString mark = QStringLiteral("\\r\\n");
    return mark;
}

// Takes the text as it stands, without Incoming's change of line breaks, and works on a read-only
// pane too. Both histories must go, since the positions in their steps belong to the old text.
void EditPane::SetText(const QString& text) {
    m_text = text;
    m_undo.clear();
    m_redo.clear();
    m_undoBytes = 0;
    m_preedit.clear();
    ReplaceText(m_text);
    Select(0, 0);
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    // -1 means that no column is held; the next vertical move takes its x from the caret.
    m_column = -1;
    emit Changed();
}

// For changes made by the program: it does not look at m_readOnly, and the selection moves along
// with the text. The changes must be in ascending order without overlap, with positions counted in
// the text as it is before any of them.
void EditPane::Edit(const std::vector<Change>& changes) {
    Apply(changes, Kind::Kept);
}

// Replaces the selection, or inserts at the caret when there is none. JoinLast joins only Typed
// and Deleted steps, so a Put step is undone by itself.
void EditPane::Insert(const QString& text) {
    if (!m_readOnly) {
        Apply({{SelectionStart(), SelectionEnd(), Incoming(text)}}, Kind::Put);
    }
}

QString EditPane::Incoming(const QString& text) const {
    return m_singleLine ? text : WithLineFeeds(text);
}

void EditPane::Apply(std::vector<Change> changes, Kind kind) {
    // Changes that do nothing are dropped first, so that they neither add an empty step nor clear
    // what could be redone.
    std::erase_if(changes, [](const Change& c) { return c.from == c.to && c.text.isEmpty(); });
    if (changes.empty()) {
        return;
    }
    // Taken before the loop alters m_text, as the accessibility event reports the old and the new
    // text together; without a listener it stays empty.
    const QString before = QAccessible::isActive() ? m_text : QString();
    Step step{{}, Anchor(), Position(), Anchor(), Position(), kind};
    // Positions after a change move with the text; those within it go to its end.
    const auto follow = [](int position, const Made& made) {
        // With 3 units removed at 5 and 1 inserted, end is 8: position 10 becomes 8, position 6
        // becomes 6 and position 5 stays. For a plain insertion end equals from, so a caret right
        // there moves behind the new text.
        const int end = made.from + static_cast<int>(made.removed.size());
        if (position >= end) {
            return position + static_cast<int>(made.inserted.size()) - (end - made.from);
        }
        return position > made.from ? made.from + static_cast<int>(made.inserted.size()) : position;
    };
    // Turns positions in the old text into positions in the text as changed so far. For {0, 1,
    // "xyz"} and {4, 5, ""}, the first leaves a shift of 2, so the second is made at 6, and that
    // is the position recorded.
    int shift = 0;
    for (Change& change : changes) {
        const int from = change.from + shift;
        const int length = change.to - change.from;
        shift += static_cast<int>(change.text.size()) - length;
        // The removed text is read before the replace below destroys it, and the new text is moved
        // away only after its size has gone into shift.
        step.changes.push_back({from, m_text.mid(from, length), std::move(change.text)});
        const Made& made = step.changes.back();
        m_text.replace(from, length, made.inserted);
        step.anchorAfter = follow(step.anchorAfter, made);
        step.positionAfter = follow(step.positionAfter, made);
    }
    // The user's own edits leave the caret behind the last inserted text with nothing selected; a
    // Kept step holds on to the positions followed above.
    if (kind != Kind::Kept) {
        const Made& last = step.changes.back();
        step.anchorAfter = step.positionAfter = last.from + static_cast<int>(last.inserted.size());
    }
    // Joined, the step adds its texts to the last one's.
    const qsizetype bytes = BytesOf(step.changes);
    // A joined step is not pushed, so its bytes go to the step that took it in. Either way
    // m_undoBytes stays the sum over m_undo, which DropOldestSteps relies on.
    if (JoinLast(step)) {
        m_undo.back().bytes += bytes;
    } else {
        step.bytes = bytes;
        m_undo.push_back(std::move(step));
    }
    m_undoBytes += bytes;
    // The undone steps hold positions in a text that no longer exists, so they cannot be replayed
    // after a new edit.
    m_redo.clear();
    DropOldestSteps();
    // There is a last step even after the trimming, since DropOldestSteps leaves at least one.
    const Step& last = m_undo.back();
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent update(this, 0, before, m_text);
        QAccessible::updateAccessibility(&update);
    }
    TextChanged(last.anchorAfter, last.positionAfter);
}

// Adds the step to the last one if it is a single change made without a selection, of the same
// kind, and begun where the last step left the caret; typing after the caret has moved elsewhere
// thus starts a new step. On false the last step is untouched, and the caller pushes the new one.
bool EditPane::JoinLast(const Step& step) {
    if (m_undo.empty() || step.changes.size() != 1 || step.anchorBefore != step.positionBefore) {
        return false;
    }
    Step& last = m_undo.back();
    if (last.kind != step.kind || last.positionAfter != step.positionBefore) {
        return false;
    }
    const Made& made = step.changes.front();
    Made& previous = last.changes.back();
    if (step.kind == Kind::Typed && made.removed.isEmpty()) {
        // Typing on at the end of the last typed text.
        if (previous.from + previous.inserted.size() == made.from) {
            previous.inserted += made.inserted;
        } else {
            // An input method can insert away from the caret, with a replacement start but no
            // length. That becomes a further change of the same step, which Replay takes in order.
            last.changes.push_back(made);
        }
    } else if (step.kind == Kind::Deleted && last.changes.size() == 1) {
        // Backspace on at the start of what the last one took, or Delete on at its place.
        if (made.from + made.removed.size() == previous.from) {
            // Backspace at the end of "abc" takes "c" at 2, then "b" at 1; 1 + 1 is 2, so the step
            // becomes "bc" removed at 1.
            previous.removed.prepend(made.removed);
            previous.from = made.from;
        } else if (made.from == previous.from) {
            // Delete at the start of "abc" takes "a" and then "b", both at 0, so the step becomes
            // "ab" removed at 0.
            previous.removed += made.removed;
        } else {
            return false;
        }
    } else {
        return false;
    }
    // Only the positions after the step move on. Those before it stay from the first of the run,
    // so one undo goes back to where the typing or deleting began.
    last.anchorAfter = step.anchorAfter;
    last.positionAfter = step.positionAfter;
    return true;
}

// Drops from the old end while either limit is passed. The newest step stays however large it is,
// so the last edit can be undone.
void EditPane::DropOldestSteps() {
    while (m_undo.size() > 1 &&
           (m_undoBytes > kMostUndoBytes || m_undo.size() > static_cast<size_t>(kMostUndoSteps))) {
        m_undoBytes -= m_undo.front().bytes;
        m_undo.pop_front();
    }
}

// Each position holds in the text as it was when its change was made. Going backwards, the last
// change must therefore be taken back first, or the earlier ones would shift the places of the
// later.
void EditPane::Replay(const std::vector<Made>& changes, bool backwards) {
    const auto replay = [this, backwards](const Made& made) {
        if (backwards) {
            m_text.replace(made.from, made.inserted.size(), made.removed);
        } else {
            m_text.replace(made.from, made.removed.size(), made.inserted);
        }
    };
    if (backwards) {
        std::for_each(changes.rbegin(), changes.rend(), replay);
    } else {
        std::for_each(changes.begin(), changes.end(), replay);
    }
}

void EditPane::Undo() {
    if (m_undo.empty() || m_readOnly) {
        return;
    }
    Step step = std::move(m_undo.back());
    m_undo.pop_back();
    // m_undoBytes counts the undo side alone: a step leaves the sum here and comes back into it in
    // Redo.
    m_undoBytes -= step.bytes;
    // The caret goes back to where the step before may have ended; typing there is new.
    if (!m_undo.empty()) {
        m_undo.back().kind = Kind::Put;
    }
    Replay(step.changes, true);
    TextChanged(step.anchorBefore, step.positionBefore);
    m_redo.push_back(std::move(step));
}

void EditPane::Redo() {
    if (m_redo.empty() || m_readOnly) {
        return;
    }
    Step step = std::move(m_redo.back());
    m_redo.pop_back();
    Replay(step.changes, false);
    // As a Put step it takes in no further typing, so what is typed after a redo is undone
    // separately.
    step.kind = Kind::Put;
    TextChanged(step.anchorAfter, step.positionAfter);
    m_undoBytes += step.bytes;
    m_undo.push_back(std::move(step));
}

// The view gets the text before the selection is set, because both positions belong to the new
// text.
void EditPane::TextChanged(int anchor, int position) {
    ReplaceText(m_text);
    Select(anchor, position);
    m_column = -1;
    EnsureVisible(position);
    RestartBlink();
    emit Changed();
}

void EditPane::Cut() {
    if (!m_readOnly && SelectionStart() < SelectionEnd()) {
        Copy();
        Apply({{SelectionStart(), SelectionEnd(), QString()}}, Kind::Put);
    }
}

// An empty clipboard does nothing without a selection; with one, the selection is replaced by the
// empty text and so removed.
void EditPane::Paste(QClipboard::Mode mode) {
    const QString text = QGuiApplication::clipboard()->text(mode);
    if (!text.isEmpty() || SelectionStart() < SelectionEnd()) {
        Insert(text);
    }
}

// Brings any position into the text, which MoveTo itself does not do.
void EditPane::SetCaretPosition(int position) {
    MoveTo(std::clamp(position, 0, Size()), false);
}

// Holds back the user's edits, Undo and Redo included, but not SetText or Edit. The history is
// kept for when the pane is writable again.
void EditPane::SetReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    // A read-only pane takes no input method's text, so a composition under way is over; left
    // drawn, it would stand at the caret until the next one.
    if (readOnly) {
        m_preedit.clear();
    }
    viewport()->update();
}

// With select the anchor stays and the selection reaches to position; without it both ends meet
// there. keepColumn is for vertical moves, which need the held x again.
void EditPane::MoveTo(int position, bool select, bool keepColumn) {
    Select(select ? Anchor() : position, position);
    if (!keepColumn) {
        m_column = -1;
    }
    EnsureVisible(position);
    RestartBlink();
    if (select) {
        OfferSelection();
    }
}

int EditPane::LineMove(int lines) const {
    const TextModel& model = Model();
    const int line = model.LineOf(Position());
    const int target = std::clamp(line + lines, 0, model.LineCount() - 1);
    if (target == line) {
        return lines < 0 ? model.LineStart(line) : model.LineEnd(line);
    }
    const qreal x = m_column >= 0 ? m_column : model.XOf(Position());
    return model.IndexAtX(target, x);
}

// Passes one word or one other character and then the blanks after it: in "foo  bar", from 0 to 5.
// A line break is passed by itself, so the caret stops at the start of the next line even if that
// begins with blanks.
int EditPane::WordRight(int position) const {
    const int size = Size();
    if (position >= size) {
        return size;
    }
    if (m_text[position] == u'\n') {
        return position + 1;
    }
    if (IsWordCharacter(m_text[position])) {
        while (position < size && IsWordCharacter(m_text[position])) {
            ++position;
        }
    } else if (!IsBlank(m_text[position])) {
        ++position;
    }
    while (position < size && IsBlank(m_text[position])) {
        ++position;
    }
    return position;
}

// Passes the blanks first, then one word: in "foo  bar", from 8 to 5, and from 5 over the blanks
// to 3 and on to 0.
int EditPane::WordLeft(int position) const {
    while (position > 0 && IsBlank(m_text[position - 1])) {
        --position;
    }
    if (position == 0) {
        return 0;
    }
    // A line break or a mark of punctuation is a word of its own.
    if (!IsWordCharacter(m_text[position - 1])) {
        return position - 1;
    }
    while (position > 0 && IsWordCharacter(m_text[position - 1])) {
        --position;
    }
    return position;
}

bool EditPane::TakeMoveKey(const QKeyEvent& event) {
    bool select = false;
    const MoveKey* key = FindMoveKey(event, &select);
    if (key == nullptr) {
        return false;
    }
    // The key is left untaken, so keyPressEvent ignores it and the field's parent can use it.
    if (m_singleLine && IsVertical(key->where)) {
        return false;
    }
    const TextModel& model = Model();
    const int position = Position();
    const int line = model.LineOf(position);
    const bool selection = SelectionStart() < SelectionEnd();
    int to = position;
    bool keepColumn = false;
    switch (key->where) {
    case Move::CharLeft:
        // A plain Left only gives up the selection and goes to its start; Right does the same with
        // its end.
        if (selection && !select) {
            to = SelectionStart();
        } else if (const QTextLayout* layout = model.ShapedLayout(line);
                   layout != nullptr && position > model.LineStart(line)) {
            // Positions in the layout count from the line's start plus kShapedLead, so start
            // converts both ways. The layout finds the caret's next stop in a shaped line; at the
            // line's start the branch below steps over the break instead.
            const int start = model.LineStart(line) - TextModel::kShapedLead;
            to = layout->previousCursorPosition(position - start) + start;
        } else if (position > 0) {
            to = position - 1;
            // For a surrogate pair at 4 and 5, going left from 6 reaches 5, the low half, and then
            // 4, so the caret does not split the pair.
            if (to > 0 && m_text[to].isLowSurrogate() && m_text[to - 1].isHighSurrogate()) {
                --to;
            }
        }
        break;
    case Move::CharRight:
        if (selection && !select) {
            to = SelectionEnd();
        } else if (const QTextLayout* layout = model.ShapedLayout(line);
                   layout != nullptr && position < model.LineEnd(line)) {
            const int start = model.LineStart(line) - TextModel::kShapedLead;
            to = layout->nextCursorPosition(position - start) + start;
        } else if (position < Size()) {
            to = model.NextCharacter(position);
        }
        break;
    case Move::WordLeft:
        to = WordLeft(position);
        break;
    case Move::WordRight:
        to = WordRight(position);
        break;
    case Move::LineStart:
        to = model.LineStart(line);
        break;
    case Move::LineEnd:
        to = model.LineEnd(line);
        break;
    case Move::Up:
    case Move::Down:
    case Move::PageUp:
    case Move::PageDown: {
        // A page is one line less than is visible: 20 lines give 19, so one line stays in view. At
        // least 1 keeps the key working in a very low pane.
        const int page = std::max(1, VisibleLines() - 1);
        const int lines = key->where == Move::Up       ? -1
                          : key->where == Move::Down   ? 1
                          : key->where == Move::PageUp ? -page
                                                       : page;
        // The x is taken on the first of a run of vertical moves and then held, so passing through
        // a short line does not pull the caret to the left for good.
        if (m_column < 0) {
            m_column = model.XOf(position);
        }
        to = LineMove(lines);
        // When LineMove stayed on the line and went to its start or end, the held column no longer
        // fits and is dropped.
        keepColumn = model.LineOf(to) != line;
        if (key->where == Move::PageUp || key->where == Move::PageDown) {
            // The scroll bar counts lines, so the view moves as far as the caret and the caret
            // keeps its height in the pane, except near the ends of the text.
            verticalScrollBar()->setValue(verticalScrollBar()->value() + lines);
        }
        break;
    }
    case Move::Start:
        to = 0;
        break;
    case Move::End:
        to = Size();
        break;
    }
    MoveTo(to, select, keepColumn);
    return true;
}

// A selection is deleted whatever position says; without one, what lies between the caret and
// position goes, on either side. Backspace at the start passes -1, which becomes 0 and leaves
// nothing to delete. Removing a selection is a Put step, so later deletions do not join it.
void EditPane::DeleteTo(int position) {
    position = std::clamp(position, 0, Size());
    const int from =
        SelectionStart() < SelectionEnd() ? SelectionStart() : std::min(position, Position());
    const int to =
        SelectionStart() < SelectionEnd() ? SelectionEnd() : std::max(position, Position());
    if (from < to) {
        Apply({{from, to, QString()}},
              SelectionStart() < SelectionEnd() ? Kind::Put : Kind::Deleted);
    }
}

// Answers for both the key press and the ShortcutOverride event, so it must name the same keys
// that TakeEditKey acts on.
bool EditPane::IsEditKey(const QKeyEvent& event) const {
    static constexpr std::array kEditKeys{
        QKeySequence::Undo,
        QKeySequence::Redo,
        QKeySequence::Cut,
        QKeySequence::Paste,
        QKeySequence::Delete,
        QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord,
        QKeySequence::InsertParagraphSeparator,
        QKeySequence::InsertLineSeparator,
    };
    const bool lineKey = event.matches(QKeySequence::InsertParagraphSeparator) ||
                         event.matches(QKeySequence::InsertLineSeparator) ||
                         (event.key() == Qt::Key_Tab && event.modifiers() == Qt::ControlModifier);
    // A single-line field leaves Enter and Ctrl+Tab to its surroundings, such as a dialog's
    // default button.
    if (m_singleLine && lineKey) {
        return false;
    }
    if (std::any_of(kEditKeys.begin(), kEditKeys.end(),
                    [&event](QKeySequence::StandardKey key) { return event.matches(key); })) {
        return true;
    }
    // Backspace and Ctrl+Tab are named here because IsTypedText turns both down: the one is a
    // control character, the other has Ctrl alone.
    return event.key() == Qt::Key_Backspace ||
           (event.key() == Qt::Key_Tab && event.modifiers() == Qt::ControlModifier) ||
           IsTypedText(event);
}

bool EditPane::TakeEditKey(const QKeyEvent& event) {
    if (!IsEditKey(event)) {
        return false;
    }
    // A read-only pane uses the key up without acting on it, so it does not pass on to the parent.
    if (m_readOnly) {
        return true;
    }
    const TextModel& model = Model();
    const int position = Position();
    if (event.matches(QKeySequence::Undo)) {
        Undo();
    } else if (event.matches(QKeySequence::Redo)) {
        Redo();
    } else if (event.matches(QKeySequence::Cut)) {
        Cut();
    } else if (event.matches(QKeySequence::Paste)) {
        Paste();
    } else if (event.matches(QKeySequence::DeleteStartOfWord)) {
        DeleteTo(WordLeft(position));
    } else if (event.matches(QKeySequence::DeleteEndOfWord)) {
        DeleteTo(WordRight(position));
    } else if (event.matches(QKeySequence::Delete)) {
        DeleteTo(position < Size() ? model.NextCharacter(position) : position);
    } else if (event.key() == Qt::Key_Backspace) {
        // Takes one unit, or both halves of a surrogate pair. An accent that combines with the
        // letter before it is thus deleted alone and the letter stays.
        int to = position - 1;
        if (to > 0 && m_text[to].isLowSurrogate() && m_text[to - 1].isHighSurrogate()) {
            --to;
        }
        DeleteTo(to);
    } else if (event.matches(QKeySequence::InsertParagraphSeparator) ||
               event.matches(QKeySequence::InsertLineSeparator)) {
        Apply({{SelectionStart(), SelectionEnd(), QStringLiteral("\n")}}, Kind::Typed);
    } else if (event.key() == Qt::Key_Tab) {
        Apply({{SelectionStart(), SelectionEnd(), QStringLiteral("\t")}}, Kind::Typed);
    } else if (AdmitsTyped(event.text().size())) {
        // Typing over a selection starts a new step, but the letters after it join that step, so
        // one undo brings the selected text back.
        Apply({{SelectionStart(), SelectionEnd(), Incoming(event.text())}}, Kind::Typed);
    }
    // Also true when AdmitsTyped refused the text: the key counts as used, though nothing was
    // typed.
    return true;
}

bool EditPane::event(QEvent* event) {
    // A scroll area leaves what comes to its frame alone; the frame is the field's own.
    switch (event->type()) {
    case QEvent::ContextMenu:
        contextMenuEvent(static_cast<QContextMenuEvent*>(event));
        return true;
    case QEvent::DragEnter:
    case QEvent::DragMove:
        dragMoveEvent(static_cast<QDragMoveEvent*>(event));
        return true;
    case QEvent::Drop:
        dropEvent(static_cast<QDropEvent*>(event));
        return true;
    default:
        break;
    }
    // Accepting this event makes Qt deliver the key as an ordinary press, not as a shortcut of the
    // window, so Ctrl+Z undoes here even if a menu has it too. The test must accept what
    // keyPressEvent handles, or such keys would be lost to shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        bool select = false;
        const MoveKey* move = FindMoveKey(key, &select);
        const bool moves = move != nullptr && !(m_singleLine && IsVertical(move->where));
        if (IsEditKey(key) || moves || key.matches(QKeySequence::Copy) ||
            key.matches(QKeySequence::SelectAll)) {
            event->accept();
            return true;
        }
    }
    return TextView::event(event);
}

void EditPane::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        Copy();
    } else if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
    } else if (!TakeMoveKey(*event) && !TakeEditKey(*event)) {
        // An ignored key goes on to the parent widget, such as the dialog around a field.
        event->ignore();
        return;
    }
    event->accept();
}

void EditPane::mousePressEvent(QMouseEvent* event) {
    // On systems with a selection clipboard, the middle button pastes it where the click was. The
    // caret is set first, which drops the pane's selection, so the paste inserts and does not
    // replace.
    if (event->button() == Qt::MiddleButton && !m_readOnly &&
        QGuiApplication::clipboard()->supportsSelection()) {
        SetCaretPosition(PositionAt(event->position().toPoint()));
        Paste(QClipboard::Selection);
        return;
    }
    TextView::mousePressEvent(event);
    m_column = -1;
    RestartBlink();
}

void EditPane::mouseReleaseEvent(QMouseEvent* event) {
    TextView::mouseReleaseEvent(event);
    EnsureVisible(Position());
    updateMicroFocus();
}

void EditPane::scrollContentsBy(int dx, int dy) {
    TextView::scrollContentsBy(dx, dy);
    // Scrolling moves the caret on the screen though its position in the text is the same, so the
    // input method has to ask for its rectangle again.
    updateMicroFocus();
}

void EditPane::contextMenuEvent(QContextMenuEvent* event) {
    // popup returns at once, so the menu cannot live on the stack; it deletes itself when it
    // closes.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool selection = SelectionStart() < SelectionEnd();
    const auto add = [&](const char* text, QKeySequence::StandardKey key, bool enabled, auto slot) {
        QAction* action =
            menu->addAction(QCoreApplication::translate(m_menuWords, text), this, slot);
        action->setShortcut(key);
        action->setEnabled(enabled);
    };
    add("&Undo", QKeySequence::Undo, !m_readOnly && IsUndoAvailable(), [this] { Undo(); });
    add("&Redo", QKeySequence::Redo, !m_readOnly && IsRedoAvailable(), [this] { Redo(); });
    menu->addSeparator();
    add("Cu&t", QKeySequence::Cut, !m_readOnly && selection, [this] { Cut(); });
    add("&Copy", QKeySequence::Copy, selection, [this] { Copy(); });
    add("&Paste", QKeySequence::Paste,
        !m_readOnly && !QGuiApplication::clipboard()->text().isEmpty(), [this] { Paste(); });
    // The position passed does not matter: the entry is enabled only with a selection, and
    // DeleteTo then deletes that.
    add("Delete", QKeySequence::UnknownKey, !m_readOnly && selection,
        [this] { DeleteTo(Position()); });
    menu->addSeparator();
    add("Select All", QKeySequence::SelectAll, !IsEmpty(), [this] { SelectAll(); });
    AddPaneItems(*menu, *this);
    menu->popup(event->globalPos());
}

void EditPane::inputMethodEvent(QInputMethodEvent* event) {
    if (m_readOnly) {
        event->ignore();
        return;
    }
    // What counts is the net growth: 3 characters in place of 2 ask for room for 1.
    const bool admitted = AdmitsTyped(event->commitString().size() - event->replacementLength());
    if (admitted && (!event->commitString().isEmpty() || event->replacementLength() > 0)) {
        int from = SelectionStart();
        int to = SelectionEnd();
        // A selection is replaced as a whole and the event's own range is not used. Without one
        // the range counts from the caret: at 10, a start of -3 and a length of 3 replace 7 to 10.
        if (from == to) {
            from = std::clamp(Position() + event->replacementStart(), 0, Size());
            to = std::clamp(from + event->replacementLength(), from, Size());
        }
        Apply({{from, to, Incoming(event->commitString())}}, Kind::Typed);
    }
    // The composition is only drawn, not put into m_text, so it is in neither the history nor the
    // text given to others. An empty string ends it.
    m_preedit = event->preeditString();
    viewport()->update();
    updateMicroFocus();
    event->accept();
}

QVariant EditPane::inputMethodQuery(Qt::InputMethodQuery query) const {
    const TextModel& model = Model();
    const int line = model.LineOf(Position());
    // The surrounding text, caret and anchor are all told relative to from, so they must share it.
    // For a caret at 5000 in a long line that starts at 100, from is 3976 and the caret is
    // reported at 1024.
    const int from = std::max(model.LineStart(line), Position() - kSurroundingSpan);
    const int to = std::min(model.LineEnd(line), Position() + kSurroundingSpan);
    switch (query) {
    case Qt::ImEnabled:
        return !m_readOnly;
    case Qt::ImCursorRectangle:
        // CaretBox is in the viewport's coordinates, while the query wants the widget's, which
        // differ by the frame.
        return CaretBox().translated(viewport()->pos()).toAlignedRect();
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return Position() - from;
    case Qt::ImAnchorPosition:
        // An anchor on another line or beyond the span is reported at the nearer edge of the text
        // that is given.
        return std::clamp(Anchor(), from, to) - from;
    case Qt::ImSurroundingText:
        return m_text.mid(from, to - from);
    case Qt::ImCurrentSelection:
        return SelectedText();
    case Qt::ImHints:
        return static_cast<int>(m_singleLine ? Qt::ImhNone : Qt::ImhMultiLine);
    default:
        return TextView::inputMethodQuery(query);
    }
}

void EditPane::focusInEvent(QFocusEvent* event) {
    TextView::focusInEvent(event);
    RestartBlink();
}

void EditPane::focusOutEvent(QFocusEvent* event) {
    TextView::focusOutEvent(event);
    m_blink.stop();
    viewport()->update();
}

void EditPane::RestartBlink() {
    // The caret moved: an input method's window goes with it.
    updateMicroFocus();
    // The caret shows at once and its phase starts anew, so it does not vanish while it is being
    // moved. The flash time is that of a whole cycle: 1000 ms gives a tick every 500. At 0 the
    // timer stops and the caret stays lit.
    m_caretShown = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0) {
        m_blink.start(flash / 2);
    } else {
        m_blink.stop();
    }
    viewport()->update();
}

// During a composition the caret stands behind the drawn text, not at its place in m_text.
QRectF EditPane::CaretBox() const {
    const QPointF at = PointOf(Position());
    const qreal preedit =
        m_preedit.isEmpty() ? 0 : QFontMetricsF(font()).horizontalAdvance(m_preedit);
    return {at.x() + preedit, at.y(), 1, qreal(LineHeight())};
}

void EditPane::paintEvent(QPaintEvent* event) {
    TextView::paintEvent(event);
    QPainter painter(viewport());
    painter.setFont(font());
    if (PaneSetting::LineEnds().On()) {
        PaintLineEnds(painter);
    }
    // The composition is painted over the marks and the view's text, and the caret last, so that
    // neither covers it.
    PaintPreedit(painter);
    if (hasFocus() && m_caretShown && !m_readOnly) {
        painter.fillRect(CaretBox(), palette().color(QPalette::Text));
    }
}

void EditPane::PaintLineEnds(QPainter& painter) const {
    const TextModel& model = Model();
    const QFontMetricsF metrics(font());
    const qreal width = metrics.horizontalAdvance(LineEndMark());
    const int first = verticalScrollBar()->value();
    // The division drops a partly visible row, and the first row counts too: 105 pixels with lines
    // of 20 give 5, and 2 more reach past the lower edge.
    const int rows = viewport()->height() / LineHeight() + 2;
    // The last line has no break after it, so it gets no mark.
    for (int line = first; line < first + rows && line + 1 < model.LineCount(); ++line) {
        const QPointF end = PointOf(model.LineEnd(line));
        if (end.x() > viewport()->width()) {
            continue;
        }
        // One pixel past the caret, so that the mark never covers it.
        const QRectF box(QPointF(end.x() + 1, end.y()), QSizeF(width, LineHeight()));
        PaintMarkBox(painter, palette(), box);
        painter.setPen(MarkColor(palette()));
        painter.drawText(QPointF(box.left(), box.top() + metrics.ascent()), LineEndMark());
    }
}

void EditPane::PaintPreedit(QPainter& painter) const {
    if (m_preedit.isEmpty()) {
        return;
    }
    const QPointF at = PointOf(Position());
    const QFontMetricsF metrics(font());
    const QRectF box(at, QSizeF(metrics.horizontalAdvance(m_preedit), LineHeight()));
    // The background hides the text behind the caret, which is not moved aside for the
    // composition.
    painter.fillRect(box, palette().brush(QPalette::Base));
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(QPointF(box.left(), box.top() + metrics.ascent()), m_preedit);
    // The underline is raised by one pixel to stay within the line's own box.
    painter.drawLine(box.bottomLeft() - QPointF(0, 1), box.bottomRight() - QPointF(0, 1));
}
