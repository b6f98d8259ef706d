// Composing the request from any control texts, through the real main window.
//
// An input is up to four texts split at 0xFF bytes: address, port, parameter, body; missing
// texts are empty and 0xFF bytes after the third split belong to the body. 0xFF is never part
// of UTF-8, so as a separator it hides nothing that another invalid byte would not show.
#include "controls.h"
#include "fuzzcheck.h"
#include "quorvindlg.h"
#include "resource.h"
#include "resourcescript.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr char kSeparator = '\xFF';

CQuorvinDlg* dialog = nullptr;

std::array<std::string_view, 4> SplitInput(std::string_view input) {
    std::array<std::string_view, 4> texts;
    for (size_t i = 0; i + 1 < texts.size(); ++i) {
        const size_t end = input.find(kSeparator);
        texts[i] = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    }
    texts.back() = input;
    return texts;
}

QString FromBytes(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

template <typename Widget> Widget* Control(int id) {
    auto* widget = FindControl<Widget>(*dialog, id);
    if (widget == nullptr) {
        std::fprintf(stderr, "control %d is missing or of another kind\n", id);
        std::abort();
    }
    return widget;
}

void CheckSame(const char* what, const std::string& expected, const std::string& got) {
    if (got != expected) {
        Fail(what, expected, got);
    }
}

struct Texts {
    std::string address;
    std::string port;
    std::string parameter;
    std::string body;
};

// The request as README.md lists its lines, written out here rather than taken from the window.
std::string ExpectedRequest(const Texts& t, bool isGet) {
    std::string request = (isGet ? "GET " : "POST ") + t.parameter + " HTTP/1.1\r\n";
    request += "Accept: */*\r\n";
    request += "Host: " + t.address + "\r\n";
    if (!isGet) {
        request += "Content-Type: text/html\r\n";
        request += "Content-Length: " + std::to_string(t.body.size()) + "\r\n";
    }
    request += "Connection: close\r\n\r\n";
    if (!isGet) {
        request += t.body;
    }
    return request;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The target needs no display; a run from a desktop session stays off-screen too.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt keeps references to these; its own arguments, not libFuzzer's, which it would misread.
    static int argc = 1;
    static char name[] = "fuzz_request";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    AfxSetResourceScript(&QuorvinResources());
    static CQuorvinDlg window;
    if (!window.Create()) {
        std::fprintf(stderr, "the main window could not be built\n");
        std::abort();
    }
    dialog = &window;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto input = SplitInput(std::string_view(reinterpret_cast<const char*>(data), size));
    Control<QLineEdit>(IDC_EDIT_ADDRESS)->setText(FromBytes(input[0]));
    Control<QLineEdit>(IDC_EDIT_PORT)->setText(FromBytes(input[1]));
    Control<QLineEdit>(IDC_EDIT_PARAMETER)->setText(FromBytes(input[2]));
    Control<QPlainTextEdit>(IDC_EDIT_BODY)->setPlainText(FromBytes(input[3]));

    Texts t;
    dialog->GetDlgItemText(IDC_EDIT_ADDRESS, t.address);
    dialog->GetDlgItemText(IDC_EDIT_PORT, t.port);
    dialog->GetDlgItemText(IDC_EDIT_PARAMETER, t.parameter);
    dialog->GetDlgItemText(IDC_EDIT_BODY, t.body);
    for (const std::string* text : {&t.address, &t.port, &t.parameter, &t.body}) {
        if (!IsValidUtf8(*text)) {
            Fail("a control's text is not valid UTF-8", {}, *text);
        }
    }
    const bool usable = !t.address.empty() && PortFromText(t.port) != 0;

    for (int isGet : {1, 0}) {
        const std::string before = dialog->m_strRequest;
        const int result = dialog->BuildRequest(isGet);
        if (result != (usable ? 1 : 0)) {
            Fail(usable ? "usable inputs were refused" : "unusable inputs were accepted",
                 "address=" + t.address + " port=" + t.port, std::to_string(result));
        }
        CheckSame("address read", t.address, dialog->m_strAddress);
        CheckSame("parameter read", t.parameter, dialog->m_strParameter);
        CheckSame("body read", t.body, dialog->m_strBody);
        if (dialog->m_nPort != PortFromText(t.port)) {
            Fail("port read", t.port, std::to_string(dialog->m_nPort));
        }
        CheckSame(usable ? "composed request" : "request after refused inputs",
                  usable ? ExpectedRequest(t, isGet != 0) : before, dialog->m_strRequest);
    }
    return 0;
}
