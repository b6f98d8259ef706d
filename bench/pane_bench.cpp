// From the answer in the response buffer to the pane painted, for three shapes of 1 MiB answers,
// beside a plain QPlainTextEdit given the same text, on the offscreen platform.
#include "answerserver.h"
#include "answertext.h"
#include "benchreport.h"
#include "quorvindlg.h"
#include "resource.h"
#include "resourcescript.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kAnswerBytes = CQuorvinDlg::kResponseBufferSize - 1;
constexpr int kRuns = 7;
// The plain edit takes seconds for a long line.
constexpr int kReferenceRuns = 3;
constexpr double kTargetMs = 150;
// Binary answers are the slowest shape: four characters an escaped byte, and stray letters
// that Qt must shape.
constexpr double kBinaryTargetMs = 50;

// Paints the top, then scrolls to the far corner and paints that end too.
void PaintBothEnds(QAbstractScrollArea* pane) {
    QApplication::processEvents();
    pane->viewport()->repaint();
    pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->maximum());
    pane->horizontalScrollBar()->setValue(pane->horizontalScrollBar()->maximum());
    pane->viewport()->repaint();
}

// Median milliseconds of the timed step; prepare runs untimed before each run. One run first,
// untimed, so that fonts and glyph caches are warm for every sample.
double MedianMs(int runs, const std::function<void()>& prepare, const std::function<void()>& step) {
    std::vector<double> samples;
    for (int run = 0; run <= runs; ++run) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        step();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        if (run > 0) {
            samples.push_back(took.count());
        }
    }
    return BenchReport::Median(samples);
}

// Binary answers bring characters of scripts no installed font shapes; Qt warns once per font.
void DropFontWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!text.contains(QStringLiteral("OpenType support missing"))) {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    }
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    qInstallMessageHandler(DropFontWarnings);
    QApplication application(argc, argv);
    AfxSetResourceScript(&QuorvinResources());
    CQuorvinDlg dialog;
    if (!dialog.Create()) {
        std::fprintf(stderr, "the main window could not be created\n");
        return 1;
    }
    dialog.Widget()->show();
    auto* pane = qobject_cast<QAbstractScrollArea*>(dialog.GetDlgItem(IDC_EDIT_RESPONSE));

    // The reference: the widget the pane would be without its own view, same size and font.
    QPlainTextEdit plain;
    plain.setReadOnly(true);
    plain.setLineWrapMode(QPlainTextEdit::NoWrap);
    plain.setFont(pane->font());
    plain.resize(pane->size());
    plain.show();
    QApplication::processEvents();

    for (const ShapedAnswer& shape : ThreeShapes(kAnswerBytes)) {
        const std::string& answer = shape.bytes;
        const double targetMs = std::string(shape.name) == "binary" ? kBinaryTargetMs : kTargetMs;
        const double ours = MedianMs(
            kRuns,
            [&] {
                dialog.SetDlgItemText(IDC_EDIT_RESPONSE, "");
                QApplication::processEvents();
                std::memcpy(dialog.m_pszResponse.get(), answer.data(), answer.size() + 1);
                dialog.m_nResponseLength = static_cast<int>(answer.size());
            },
            [&] {
                dialog.ShowResponse();
                PaintBothEnds(pane);
            });
        const double theirs = MedianMs(
            kReferenceRuns,
            [&] {
                plain.clear();
                QApplication::processEvents();
            },
            [&] {
                plain.setPlainText(QString::fromStdString(RenderAnswerText(answer)));
                PaintBothEnds(&plain);
            });
        std::printf("  %-14s pane %8.1f ms   plain QPlainTextEdit %8.1f ms\n", shape.name, ours,
                    theirs);
        BenchReport::Row(std::string("Answer shown, ") + shape.name,
                         BenchReport::Fixed(ours, 1) + " ms", "plain QPlainTextEdit",
                         BenchReport::Fixed(theirs, 1) + " ms", ours / theirs,
                         "<= " + BenchReport::Fixed(targetMs, 0) + " ms", ours <= targetMs);
    }
    return 0;
}
