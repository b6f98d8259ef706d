// The text model without a window: lines, widths that add up as drawn, hit tests that invert
// them, long lines past many checkpoints, and lines that Qt shapes whole.
#include "textmodel.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace {

// A long line past many checkpoints, with tabs, Hangul and a character outside the BMP.
QString LongMixedLine() {
    QString line;
    for (int i = 0; i < 400; ++i) {
        line += QStringLiteral("ab\t안녕 x%1 😀,").arg(i);
    }
    return line;
}

class TextModelTest : public ::testing::Test {
protected:
    // x of position walked from the start of its line, one character at a time.
    qreal Walked(int position) const {
        const int line = model.LineOf(position);
        qreal x = 0;
        for (int i = model.LineStart(line); i < position; i = model.NextCharacter(i)) {
            x = model.XAfter(i, x);
        }
        return x;
    }

    TextModel model;
};

TEST_F(TextModelTest, FindsTheLines) {
    struct Case {
        QString text;
        std::vector<int> starts;
    };
    const Case cases[] = {
        {"", {0}}, {"a", {0}}, {"a\nb", {0, 2}}, {"a\n", {0, 2}}, {"\n\n", {0, 1, 2}}};
    for (const Case& c : cases) {
        model.SetText(c.text);
        ASSERT_EQ(model.LineCount(), static_cast<int>(c.starts.size())) << c.text.toStdString();
        for (int line = 0; line < model.LineCount(); ++line) {
            EXPECT_EQ(model.LineStart(line), c.starts[line]);
            const int end = line + 1 < model.LineCount() ? c.starts[line + 1] - 1
                                                         : static_cast<int>(c.text.size());
            EXPECT_EQ(model.LineEnd(line), end);
            EXPECT_EQ(model.LineOf(model.LineStart(line)), line);
            EXPECT_EQ(model.LineOf(end), line);
        }
    }
}

TEST_F(TextModelTest, MeasuresAsTheDrawingFontDraws) {
    const QString text = QStringLiteral("HTTP/1.1 200 OK\nServer: x");
    model.SetText(text);
    const QFontMetricsF metrics(model.DrawingFont());
    EXPECT_FALSE(model.DrawingFont().kerning());
    EXPECT_NEAR(model.XOf(8), metrics.horizontalAdvance(text.left(8)), 0.01);
    EXPECT_NEAR(model.LineWidth(1), metrics.horizontalAdvance(QStringLiteral("Server: x")), 0.01);
    EXPECT_EQ(model.LineHeight(), qCeil(metrics.lineSpacing()));

    model.SetText("\tb\t\tc");
    EXPECT_DOUBLE_EQ(model.XOf(1), 80);
    EXPECT_DOUBLE_EQ(model.XOf(4), 240);
}

// Checkpoints, walking and hit tests agree everywhere on a long line.
TEST_F(TextModelTest, LongLinesAgreeWithAWalkFromTheStart) {
    const QString line = LongMixedLine();
    model.SetText(QStringLiteral("short\n") + line + QStringLiteral("\nend"));
    const int start = model.LineStart(1);
    for (int i = start; i < model.LineEnd(1); i = model.NextCharacter(i) + 30) {
        i = model.Text()[i].isLowSurrogate() ? i + 1 : i;
        const qreal x = model.XOf(i);
        EXPECT_NEAR(x, Walked(i), 0.001) << "position " << i;
        const qreal right = model.XAfter(i, x);
        EXPECT_EQ(model.IndexAtX(1, (x + right) / 2 - 0.01), i) << "position " << i;
        const TextModel::Spot spot = model.FirstReaching(1, (x + right) / 2);
        EXPECT_EQ(spot.index, i);
        EXPECT_NEAR(spot.x, x, 0.001);
    }
    EXPECT_NEAR(model.LineWidth(1), Walked(model.LineEnd(1)), 0.001);
    EXPECT_EQ(model.IndexAtX(1, 1e9), model.LineEnd(1));
    EXPECT_EQ(model.IndexAtX(1, -5), start);
}

TEST_F(TextModelTest, SurrogatePairsAreOneCharacter) {
    model.SetText(QStringLiteral("a😀b"));
    EXPECT_EQ(model.NextCharacter(0), 1);
    EXPECT_EQ(model.NextCharacter(1), 3);
    const qreal pair = model.XOf(3) - model.XOf(1);
    EXPECT_GT(pair, 0);
    EXPECT_NEAR(pair, QFontMetricsF(model.DrawingFont()).horizontalAdvance(QStringLiteral("😀")),
                0.01);
    // A lone half is a character of its own.
    model.SetText(QString(QChar(0xD83D)) + QStringLiteral("b"));
    EXPECT_EQ(model.NextCharacter(0), 1);
}

// Only lines in sight are measured: the widest line is the widest asked about.
TEST_F(TextModelTest, MeasuresOnlyTheLinesAskedAbout) {
    QStringList lines(100, QStringLiteral("ab"));
    lines[40] = QString(3000, u'W');
    model.SetText(lines.join(u'\n'));
    model.LineWidth(0);
    const qreal narrow = model.Widest();
    EXPECT_GT(narrow, 0);
    EXPECT_EQ(model.Widest(), model.LineWidth(1));
    EXPECT_GT(model.LineWidth(40), 100 * narrow);
    EXPECT_EQ(model.Widest(), model.LineWidth(40));
    model.SetText("x");
    EXPECT_EQ(model.Widest(), 0);
}

TEST_F(TextModelTest, ShapesWholeOnlyTheLinesThatNeedIt) {
    const QString decomposed = QString::fromUtf16(u"\u1112\u1161\u11AB\u1100\u1173\u11AF");
    model.SetText(QStringLiteral("plain 안녕 😀\n") + decomposed + QStringLiteral("\nمرحبا\n") +
                  QString(9000, u'a') + QStringLiteral("e\u0301"));
    EXPECT_EQ(model.ShapedLayout(0), nullptr);
    model.LineWidth(1);
    ASSERT_NE(model.ShapedLayout(1), nullptr);
    model.LineWidth(2);
    EXPECT_NE(model.ShapedLayout(2), nullptr);
    // Too long to lay out whole: measured character by character.
    model.LineWidth(3);
    EXPECT_EQ(model.ShapedLayout(3), nullptr);

    // Decomposed Hangul is as wide as the same syllables precomposed.
    const qreal decomposedWidth = model.LineWidth(1);
    model.SetText(QStringLiteral("한글"));
    EXPECT_NEAR(decomposedWidth, model.LineWidth(0), 1.5);
}

// Right-to-left letters move nothing: every character stands right of the one before it, in
// the order the bytes came, so numbers after Hebrew are not reversed and "->" is not drawn as
// "<-". IndexAtX finds each character where XOf put it.
TEST_F(TextModelTest, ShapedLinesKeepTheOrderTheCharactersCame) {
    const QString lines[] = {
        QString::fromUtf16(u"A: א 100 200 300"),
        QString::fromUtf16(u"C: אב 12:34 -> 56"),
        QString::fromUtf16(u"B: سلام (42) [x]"),
        QString::fromUtf16(u"שלום 1 2"),
    };
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        model.SetText(line);
        model.LineWidth(0);
        ASSERT_NE(model.ShapedLayout(0), nullptr);
        qreal before = -1;
        for (int i = 0; i <= static_cast<int>(line.size()); ++i) {
            const qreal x = model.XOf(i);
            // Joined Arabic letters may share an edge; nothing goes back to the left.
            const bool joined = i > 0 && i < static_cast<int>(line.size()) &&
                                line[i - 1].script() == QChar::Script_Arabic &&
                                line[i].script() == QChar::Script_Arabic;
            if (joined) {
                EXPECT_GE(x, before) << "at " << i;
            } else {
                EXPECT_GT(x, before) << "at " << i;
            }
            before = x;
        }
        for (int i = 0; i < static_cast<int>(line.size()); ++i) {
            if (line[i].script() == QChar::Script_Arabic) {
                continue;
            }
            const qreal middle = (model.XOf(i) + model.XOf(i + 1)) / 2;
            EXPECT_EQ(model.IndexAtX(0, middle - 0.5), i) << "at " << i;
        }
    }
}

// More shaped text than the layout cache keeps: a dropped layout is made again, the same.
TEST_F(TextModelTest, LayoutsDroppedFromTheCacheAreMadeAgain) {
    QStringList lines;
    for (int i = 0; i < 40; ++i) {
        lines << QString(8000, u'm') + QStringLiteral("e\u0301");
    }
    model.SetText(lines.join(u'\n'));
    const qreal first = model.LineWidth(0);
    const qreal firstCursor = model.XOf(4000);
    for (int line = 1; line < model.LineCount(); ++line) {
        model.LineWidth(line);
        ASSERT_NE(model.ShapedLayout(line), nullptr);
    }
    ASSERT_NE(model.ShapedLayout(0), nullptr);
    EXPECT_DOUBLE_EQ(model.ShapedLayout(0)->lineAt(0).naturalTextWidth(), first);
    EXPECT_DOUBLE_EQ(model.XOf(4000), firstCursor);
}

// A text with bytes kept as one unit each, beside the same text written out with its marks.
struct CompactAndWrittenOut {
    MarkedText compact;
    QString text;
    std::vector<TextRange> marks;

    void Add(const QString& piece, bool marked = false) {
        if (marked) {
            Mark(static_cast<int>(text.size()), static_cast<int>(piece.size()));
            compact.marks.Set(static_cast<size_t>(compact.units.size()),
                              static_cast<size_t>(piece.size()));
        }
        compact.units += piece;
        text += piece;
    }
    void Byte(unsigned char byte) {
        Mark(static_cast<int>(text.size()), 4);
        compact.escapedBytes.Set(static_cast<size_t>(compact.units.size()));
        compact.marks.Set(static_cast<size_t>(compact.units.size()));
        compact.units += QChar(byte);
        text += QString::asprintf("\\x%02X", byte);
    }
    void Mark(int start, int length) {
        if (!marks.empty() && marks.back().start + marks.back().length == start) {
            marks.back().length += length;
        } else {
            marks.push_back({start, length});
        }
    }
};

// Every question asked of the compact form has the answer the written-out text gives: on a
// long line past many kept positions, a line Qt shapes whole, lone escapes, an escaped LF that
// breaks no line and an escape that ends the text.
TEST_F(TextModelTest, EscapedBytesAnswerAsTheirWrittenOutText) {
    CompactAndWrittenOut made;
    made.Add(QStringLiteral("HTTP/1.1 200 OK\n\n"));
    for (int i = 0; i < 300; ++i) {
        made.Add(QStringLiteral("ab\t안"));
        made.Byte(static_cast<unsigned char>(0x80 + i % 128));
        if (i % 7 == 0) {
            made.Byte(static_cast<unsigned char>(i % 32));
            made.Add(QStringLiteral("\\u{200B}"), true);
        }
        if (i % 11 == 0) {
            made.Add(QStringLiteral("😀"));
        }
    }
    made.Add(QStringLiteral("\n"));
    made.Byte('\n');
    made.Add(QStringLiteral("مرحبا "));
    made.Byte(0x00);
    made.Add(QStringLiteral(" e\u0301\n"));
    made.Byte(0xFF);

    TextModel written;
    written.SetText(made.text);
    model.SetText(std::move(made.compact));
    ASSERT_EQ(model.Size(), written.Size());
    ASSERT_EQ(model.LineCount(), 5);
    ASSERT_EQ(model.LineCount(), written.LineCount());
    for (int line = 0; line < model.LineCount(); ++line) {
        EXPECT_EQ(model.LineStart(line), written.LineStart(line));
        EXPECT_EQ(model.LineEnd(line), written.LineEnd(line));
        EXPECT_DOUBLE_EQ(model.LineWidth(line), written.LineWidth(line)) << "line " << line;
        EXPECT_EQ(model.ShapedLayout(line) != nullptr, written.ShapedLayout(line) != nullptr);
        for (qreal x = -5; x < model.LineWidth(line) + 20; x += 7.5) {
            ASSERT_EQ(model.IndexAtX(line, x), written.IndexAtX(line, x))
                << "line " << line << ", x " << x;
        }
    }
    std::vector<bool> marked(static_cast<size_t>(made.text.size()), false);
    for (const TextRange& mark : made.marks) {
        std::fill_n(marked.begin() + mark.start, mark.length, true);
    }
    for (int i = 0; i < model.Size(); ++i) {
        ASSERT_EQ(model.At(i), made.text[i]) << "position " << i;
        ASSERT_EQ(model.Marked(i), marked[static_cast<size_t>(i)]) << "position " << i;
        ASSERT_EQ(model.LineOf(i), written.LineOf(i)) << "position " << i;
        ASSERT_EQ(model.NextCharacter(i), written.NextCharacter(i)) << "position " << i;
        ASSERT_DOUBLE_EQ(model.XOf(i), written.XOf(i)) << "position " << i;
    }
    // Pieces asked for out of order, starting and ending inside escapes.
    for (int from = model.Size() - 1; from >= 0; from -= 37) {
        for (int length : {0, 1, 3, 6, 300}) {
            ASSERT_EQ(model.Mid(from, length), made.text.mid(from, length))
                << from << " + " << length;
        }
    }
    const std::vector<TextRange> all = model.Marks(0, model.Size());
    ASSERT_EQ(all.size(), made.marks.size());
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].start, made.marks[i].start);
        EXPECT_EQ(all[i].length, made.marks[i].length);
    }
    // Cut at the ends asked for, inside an escape too.
    const TextRange first = made.marks.front();
    const std::vector<TextRange> inside = model.Marks(first.start + 2, first.start + 3);
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(inside[0].start, first.start + 2);
    EXPECT_EQ(inside[0].length, 1);

    // Written out whole once, for whoever asks for all of it, and pieces from then on too.
    EXPECT_EQ(model.Text(), made.text);
    EXPECT_EQ(model.Mid(7, 300), made.text.mid(7, 300));
}

// Texts that end on and around a whole number of kept positions, an escape last, asked about in
// no order at all: positions found from far away, walking on and walking back agree.
TEST_F(TextModelTest, EscapedBytesAtTheEdgesOfKeptPositions) {
    std::mt19937 shuffle(7);
    for (int units : {1, 63, 64, 65, 128, 129, 200}) {
        for (int every : {1, 3}) {
            CompactAndWrittenOut made;
            for (int unit = 0; unit < units; ++unit) {
                if (unit % every == 0 || unit == units - 1) {
                    made.Byte(static_cast<unsigned char>(unit));
                } else {
                    made.Add(unit % 5 == 0 ? QStringLiteral("\n") : QStringLiteral("a"));
                }
            }
            SCOPED_TRACE(testing::Message() << units << " units, every " << every);
            TextModel written;
            written.SetText(made.text);
            model.SetText(std::move(made.compact));
            ASSERT_EQ(model.Size(), written.Size());
            ASSERT_EQ(model.LineCount(), written.LineCount());
            std::vector<int> positions(static_cast<size_t>(model.Size()));
            std::iota(positions.begin(), positions.end(), 0);
            std::shuffle(positions.begin(), positions.end(), shuffle);
            for (int position : positions) {
                ASSERT_EQ(model.At(position), made.text[position]) << position;
                ASSERT_EQ(model.LineOf(position), written.LineOf(position)) << position;
                ASSERT_EQ(model.Mid(position, 6), made.text.mid(position, 6)) << position;
            }
            for (int position = model.Size() - 1; position >= 0; --position) {
                ASSERT_EQ(model.At(position), made.text[position]) << position;
            }
            EXPECT_EQ(model.Text(), made.text);
        }
    }
}

} // namespace
