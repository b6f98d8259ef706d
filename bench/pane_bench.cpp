// How long a full answer takes from the response buffer to the painted pane, for three shapes of
// 1 MiB answers, on the offscreen platform.
#include "quorvindlg.h"
#include "resource.h"
#include "resources.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kAnswerBytes = CQuorvinDlg::kResponseBufferSize - 1;
const std::string kHead = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n";

// The head, then the piece again and again up to the full size of an answer.
std::string Repeated(const std::string& piece) {
    std::string answer = kHead;
    while (answer.size() < kAnswerBytes) {
        answer += piece;
    }
    answer.resize(kAnswerBytes);
    return answer;
}

std::string Binary() {
    std::string answer = kHead;
    unsigned state = 12345;
    while (answer.size() < kAnswerBytes) {
        state = state * 1103515245u + 12345u;
        answer += static_cast<char>(state >> 24);
    }
    return answer;
}

CQuorvinDlg& Window() {
    static CQuorvinDlg* dialog = [] {
        AfxSetResourceScript(&QuorvinResources());
        auto* created = new CQuorvinDlg;
        if (!created->Create()) {
            std::abort();
        }
        created->Widget()->show();
        QApplication::processEvents();
        return created;
    }();
    return *dialog;
}

void ShowAndPaint(benchmark::State& state, const std::string& answer) {
    CQuorvinDlg& dialog = Window();
    auto* pane = qobject_cast<QAbstractScrollArea*>(dialog.GetDlgItem(IDC_EDIT_RESPONSE));
    for (auto _ : state) {
        state.PauseTiming();
        dialog.SetDlgItemText(IDC_EDIT_RESPONSE, "");
        QApplication::processEvents();
        std::memcpy(dialog.m_pszResponse.get(), answer.data(), answer.size() + 1);
        dialog.m_nResponseLength = static_cast<int>(answer.size());
        state.ResumeTiming();

        dialog.ShowResponse();
        QApplication::processEvents();
        pane->viewport()->repaint();
        // Scrolling to the far corner paints the other end of the text too.
        pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->maximum());
        pane->horizontalScrollBar()->setValue(pane->horizontalScrollBar()->maximum());
        pane->viewport()->repaint();
    }
}

void ShortLinesPane(benchmark::State& state) {
    ShowAndPaint(state, Repeated("<li>안녕하세요 0123456789 abcdefghij</li>\r\n"));
}
void OneLongLinePane(benchmark::State& state) {
    // A minified page or a JSON document: the whole body on one line.
    ShowAndPaint(state, Repeated("{\"id\":12345,\"name\":\"안녕\",\"tags\":[\"a\",\"b\"]},"));
}
void BinaryPane(benchmark::State& state) {
    ShowAndPaint(state, Binary());
}

} // namespace

BENCHMARK(ShortLinesPane)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(OneLongLinePane)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BinaryPane)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
