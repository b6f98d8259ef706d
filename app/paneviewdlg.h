// Sizable windows of one read-only pane: the exact bytes of the last request composed, rendered
// like an answer, and the peer's certificate chain of the last TLS request.
#pragma once

#include "ctls.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class TextView;

namespace Ui {
class CPaneViewDlg;
}

class CPaneViewDlg : public QDialog {
    Q_OBJECT

public:
    // Deletes itself once closed.
    explicit CPaneViewDlg(QWidget* parent);
    ~CPaneViewDlg() override;

    TextView& Pane() const;

private:
    std::unique_ptr<Ui::CPaneViewDlg> ui;
};

class CRequestViewDlg : public CPaneViewDlg {
    Q_OBJECT

public:
    CRequestViewDlg(const std::string& request, QWidget* parent);
};

class CCertificateDlg : public CPaneViewDlg {
    Q_OBJECT

public:
    CCertificateDlg(const std::vector<TlsCertificate>& chain, QWidget* parent);
};
