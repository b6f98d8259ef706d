/*
 * Fills resizable windows that each hold one text pane. The base class sets up the form, the
 * deletion on close and the opening size; the two derived windows then set their name and title
 * and put their text into the pane through Pane().
 */
#include "paneviewdlg.h"

#include "answerview.h"
#include "certificatetext.h"
#include "exchangestatus.h"
#include "textview.h"
#include "ui_paneviewdlg.h"

namespace {

// The size a view opens at, in lines of its font: about 600×390 px at 96 dpi.
constexpr int kOpenWidthLines = 40;
constexpr int kOpenHeightLines = 26;

} // namespace

CPaneViewDlg::CPaneViewDlg(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::CPaneViewDlg>()) {
    ui->setupUi(this);
    // Closing deletes the object, so it has to be created with new, and a pointer kept to it
    // dangles once the window is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    // Sizes follow the font's height, so the window grows with a larger font.
    const int line = fontMetrics().height();
    resize(kOpenWidthLines * line, kOpenHeightLines * line);
}

// Defined here, where the Ui class is complete; the unique_ptr could not delete it in the header,
// which only declares it.
CPaneViewDlg::~CPaneViewDlg() = default;

TextView& CPaneViewDlg::Pane() const {
    return *ui->pane;
}

CRequestViewDlg::CRequestViewDlg(const std::string& request, QWidget* parent)
    : CPaneViewDlg(parent) {
    setObjectName(QStringLiteral("requestView"));
    setWindowTitle(
        tr("보낸 요청 - %1바이트")
            .arg(QString::fromStdString(GroupedNumber(static_cast<long long>(request.size())))));
    Pane().setAccessibleName(tr("보낸 요청"));
    ShowAnswerBytes(Pane(), SharedBytes(request));
}

CCertificateDlg::CCertificateDlg(const std::vector<TlsCertificate>& chain, QWidget* parent)
    : CPaneViewDlg(parent) {
    setObjectName(QStringLiteral("certificateView"));
    setWindowTitle(tr("인증서"));
    Pane().setAccessibleName(tr("인증서"));
    const QString heading = tr("인증서 %1/%2");
    // Positions count from 0 and headings from 1: the first of three certificates reads "인증서 1/3".
    const RenderedAnswer shown = RenderCertificates(chain, [&heading](size_t at, size_t count) {
        return heading.arg(at + 1).arg(count).toStdString();
    });
    Pane().SetText(chain.empty() ? tr("TLS 요청의 인증서가 아직 없음")
                                 : QString::fromStdString(shown.text),
                   shown.escapes);
}
