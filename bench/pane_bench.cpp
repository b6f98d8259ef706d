// From the answer in the response buffer to the pane painted, for three shapes of 1 MiB answers,
// then in the fixed-width font and for an EUC-KR page read as such, beside a plain
// QPlainTextEdit given the same text in the same font, on the offscreen platform. Then the same
// answer in hex: the toggle to painted, the buffer to painted and going to an offset, beside the
// plain edit given the hex lines. Last, a file holding a request with 1 MiB of random bytes for
// its body, opened into the body pane.
#include "answerpane.h"
#include "answerserver.h"
#include "answertext.h"
#include "benchreport.h"
#include "benchwindow.h"
#include "editpane.h"
#include "hexlines.h"
#include "hexview.h"
#include "panesetting.h"
#include "quorvindlg.h"
#include "randombytes.h"
#include "rawtext.h"
#include "requestpane.h"
#include "wholefile.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kAnswerBytes = ExchangeSession::kResponseBufferSize - 1;
constexpr int kRuns = 7;
// The plain edit takes seconds for a long line.
constexpr int kReferenceRuns = 3;
constexpr double kTargetMs = 150;
// Binary answers are the slowest shape: four characters an escaped byte, and stray letters
// that Qt must shape.
constexpr double kBinaryTargetMs = 50;
// One frame at 60 Hz.
constexpr double kFrameMs = 16.7;
constexpr size_t kFileBodyBytes = 1 << 20;
constexpr double kOpenTargetMs = 250;
// Each run of the file takes seconds: its text is 13 lines of some 215,000 characters.
constexpr int kOpenRuns = 3;
constexpr int kOpenReferenceRuns = 1;

// Paints the top, then scrolls to the far corner and paints that end too.
void PaintBothEnds(QAbstractScrollArea* pane) {
    QApplication::processEvents();
    pane->viewport()->repaint();
    pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->maximum());
    pane->horizontalScrollBar()->setValue(pane->horizontalScrollBar()->maximum());
    pane->viewport()->repaint();
}

// Binary answers bring characters of scripts no installed font shapes; Qt warns once per font.
void DropFontWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!text.contains(QStringLiteral("OpenType support missing"))) {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    }
}

// The short lines in EUC-KR: each "안녕하세요" (15 bytes in UTF-8) becomes "안녕하세요 가나"
// in EUC-KR, as long, so the page is as long as the others.
std::string EucKrPage(std::string page) {
    const std::string utf8 = "안녕하세요";
    const std::string eucKr = "\xBE\xC8\xB3\xE7\xC7\xCF\xBC\xBC\xBF\xE4 \xB0\xA1\xB3\xAA";
    for (size_t at = page.find(utf8); at != std::string::npos;
         at = page.find(utf8, at + eucKr.size())) {
        page.replace(at, utf8.size(), eucKr);
    }
    return page;
}

void ReportRow(const std::string& name, double ours, const std::string& reference, double theirs,
               double targetMs) {
    std::printf("  %-30s pane %8.1f ms   %s %8.1f ms\n", name.c_str(), ours, reference.c_str(),
                theirs);
    BenchReport::Row(name, BenchReport::Fixed(ours, 1) + " ms", reference,
                     BenchReport::Fixed(theirs, 1) + " ms", ours / theirs,
                     "<= " + BenchReport::Fixed(targetMs, targetMs < 20 ? 1 : 0) + " ms",
                     ours <= targetMs);
}

// Events handled and the top painted, as a window shows a file just opened.
void PaintTop(QAbstractScrollArea* pane) {
    QApplication::processEvents();
    pane->viewport()->repaint();
}

// The request file opened into the body pane as the window opens it (read whole from disk,
// then put into the pane by the raw writing as one undo step) and painted, beside a plain edit
// of the same size and font given the text alone.
bool TimeOpeningTheFile(CQuorvinDlg& dialog) {
    auto* pane = dialog.findChild<EditPane*>(QStringLiteral("bodyPane"));
    const std::string file = RandomRequestFile(kFileBodyBytes);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("request"));
    if (!folder.isValid() || !WriteWholeFile(path, file).empty()) {
        std::fprintf(stderr, "could not write the request file\n");
        return false;
    }
    QPlainTextEdit plain;
    plain.setLineWrapMode(QPlainTextEdit::NoWrap);
    plain.setFont(pane->font());
    plain.resize(pane->size());
    plain.show();
    const QString text = QString::fromStdString(WriteRawText(file));
    bool read = true;
    const double ours = BenchReport::MedianMs(
        kOpenRuns,
        [&] {
            pane->SetText({});
            QApplication::processEvents();
        },
        [&] {
            std::string bytes;
            read &= ReadWholeFile(path, RequestPane::kMostFileBytes, bytes).empty();
            dialog.BodyPane()->Put(bytes);
            PaintTop(pane);
        });
    const double theirs = BenchReport::MedianMs(
        kOpenReferenceRuns,
        [&] {
            plain.clear();
            QApplication::processEvents();
        },
        [&] {
            plain.setPlainText(text);
            PaintTop(&plain);
        });
    if (!read || dialog.BodyPane()->Bytes() != file) {
        std::fprintf(stderr, "the body pane does not hold the file\n");
        return false;
    }
    pane->SetText({});
    ReportRow("1 MiB random file opened into the body pane", ours,
              "plain QPlainTextEdit, text only", theirs, kOpenTargetMs);
    return true;
}

struct Row {
    std::string name;
    std::string answer;
    double targetMs;
    bool fixedFont = false;
    bool eucKr = false;
};

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    qInstallMessageHandler(DropFontWarnings);
    QApplication application(argc, argv);
    CQuorvinDlg dialog;
    if (!ShowMainWindow(dialog)) {
        return 1;
    }
    auto* pane = dialog.findChild<QAbstractScrollArea*>(QStringLiteral("responsePane"));

    // The reference: the widget the pane would be without its own view, same size and font.
    QPlainTextEdit plain;
    plain.setReadOnly(true);
    plain.setLineWrapMode(QPlainTextEdit::NoWrap);
    plain.setFont(pane->font());
    plain.resize(pane->size());
    plain.show();
    QApplication::processEvents();

    std::vector<Row> rows;
    for (ShapedAnswer& shape : ThreeShapes(kAnswerBytes)) {
        const bool binary = std::string(shape.name) == "binary";
        rows.push_back({shape.name, std::move(shape.bytes), binary ? kBinaryTargetMs : kTargetMs});
    }
    // Glyphs of a fixed-width family, Hangul and the binary answer's stray letters from
    // fallback fonts beside it.
    rows.push_back({"short lines, fixed-width font", rows[0].answer, kTargetMs, true});
    rows.push_back({"binary, fixed-width font", rows[2].answer, kBinaryTargetMs, true});
    // Each pair a table look-up; the table is made in the untimed first run.
    rows.push_back(
        {"EUC-KR page, EUC-KR reading", EucKrPage(rows[0].answer), kTargetMs, false, true});
    for (const Row& row : rows) {
        PaneSetting::FixedFont().SetOn(row.fixedFont);
        AnswerPane::EucKrSetting().SetOn(row.eucKr);
        plain.setFont(pane->font());
        const AnswerEncoding encoding = row.eucKr ? AnswerEncoding::Cp949 : AnswerEncoding::Utf8;
        const std::string& answer = row.answer;
        const double targetMs = row.targetMs;
        SharedBytes shown;
        const double ours = BenchReport::MedianMs(
            kRuns,
            [&] {
                dialog.ResponsePane()->Clear();
                QApplication::processEvents();
                shown = SharedBytes(answer);
            },
            [&] {
                dialog.ResponsePane()->Show(shown);
                PaintBothEnds(pane);
            });
        const double theirs = BenchReport::MedianMs(
            kReferenceRuns,
            [&] {
                plain.clear();
                QApplication::processEvents();
            },
            [&] {
                plain.setPlainText(
                    QString::fromStdString(RenderAnswer(answer, {false, encoding}).text));
                PaintBothEnds(&plain);
            });
        ReportRow("Answer shown, " + row.name, ours, "plain QPlainTextEdit", theirs, targetMs);
    }
    PaneSetting::FixedFont().SetOn(false);
    AnswerPane::EucKrSetting().SetOn(false);

    // The binary answer in hex. The text pane under the hex view holds its text back while hex
    // is on, so that neither the toggle nor a new answer waits for it.
    auto* hex = pane->findChild<HexView*>();
    const std::string& binary = rows[2].answer;
    SharedBytes binaryShown;
    const auto putAnswer = [&] {
        dialog.ResponsePane()->Clear();
        QApplication::processEvents();
        binaryShown = SharedBytes(binary);
    };
    putAnswer();
    dialog.ResponsePane()->Show(binaryShown);
    const double toggle = BenchReport::MedianMs(
        kRuns,
        [&] {
            PaneSetting::Hex().SetOn(false);
            pane->verticalScrollBar()->setValue(0);
            QApplication::processEvents();
        },
        [&] {
            PaneSetting::Hex().SetOn(true);
            PaintBothEnds(hex);
        });
    const double shown = BenchReport::MedianMs(kRuns, putAnswer, [&] {
        dialog.ResponsePane()->Show(binaryShown);
        PaintBothEnds(hex);
    });
    // Offsets all over the answer, each scrolled to and painted.
    std::mt19937 random(22);
    const double scrolled = BenchReport::MedianMs(
        kRuns, [] {},
        [&] {
            hex->GoToOffset(static_cast<long long>(random() % binary.size()));
            hex->viewport()->repaint();
        });
    PaneSetting::Hex().SetOn(false);
    const QString lines = QString::fromLatin1(hexlines::Dump(binary));
    plain.setFont(hex->font());
    const double plainShown = BenchReport::MedianMs(
        kReferenceRuns,
        [&] {
            plain.clear();
            QApplication::processEvents();
        },
        [&] {
            plain.setPlainText(lines);
            PaintBothEnds(&plain);
        });
    const double plainScrolled = BenchReport::MedianMs(
        kRuns, [] {},
        [&] {
            QScrollBar* vertical = plain.verticalScrollBar();
            vertical->setValue(static_cast<int>(random() % (vertical->maximum() + 1)));
            plain.viewport()->repaint();
        });
    const std::string reference = "QPlainTextEdit, hex lines";
    ReportRow("Hex, toggle to painted", toggle, reference, plainShown, kFrameMs);
    ReportRow("Hex, answer shown", shown, reference, plainShown, kFrameMs);
    ReportRow("Hex, go to an offset", scrolled, reference + " (scroll)", plainScrolled, kFrameMs);
    return TimeOpeningTheFile(dialog) ? 0 : 1;
}
