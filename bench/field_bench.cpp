// The parameter field of the real main window holding 1 MiB: the text set, a key typed at its
// end, everything selected and a 1 MiB paste over it, each up to the field painted, beside a
// plain QLineEdit of the same size and font (its maxLength raised to match), on the offscreen
// platform.
#include "benchreport.h"
#include "benchwindow.h"
#include "lineedit.h"
#include "quorvindlg.h"
#include "resource.h"
#include "resourcescript.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 5;
constexpr qsizetype kTextLength = 1 << 20;
// A frame at 20 Hz: past this, typing visibly lags.
constexpr double kTargetMs = 50;

// A URL-like text: a path of short segments and a query.
QString LongText() {
    QString text = QStringLiteral("/search?q=");
    for (int i = 0; text.size() < kTextLength; ++i) {
        text += QChar(u'a' + i % 26);
        if (i % 11 == 10) {
            text += i % 3 == 0 ? u'&' : u'/';
        }
    }
    text.truncate(kTextLength);
    return text;
}

void Press(QWidget* field, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(field, &release);
}

void Painted(QWidget* field) {
    field->repaint();
}

struct Step {
    const char* name;
    std::function<void(QLineEdit*)> prepare;
    std::function<void(QLineEdit*)> timed;
};

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    CQuorvinDlg dialog;
    if (!ShowMainWindow(dialog)) {
        return 1;
    }
    auto* ours = qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_EDIT_PARAMETER));
    if (ours == nullptr) {
        std::fprintf(stderr, "the parameter field is missing\n");
        return 1;
    }
    QLineEdit plain;
    plain.setMaxLength(LineEdit::kMaxLength);
    plain.setFont(ours->font());
    plain.resize(ours->size());
    plain.show();
    QApplication::processEvents();

    const QString text = LongText();
    const QString nearlyAll = text.left(kTextLength - 1);
    const std::vector<Step> steps = {
        {"text set", [](QLineEdit* field) { field->clear(); },
         [&text](QLineEdit* field) { field->setText(text); }},
        {"key typed at the end", [&nearlyAll](QLineEdit* field) { field->setText(nearlyAll); },
         [](QLineEdit* field) { Press(field, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")); }},
        {"select all (Ctrl+A)", [&text](QLineEdit* field) { field->setText(text); },
         [](QLineEdit* field) { Press(field, Qt::Key_A, Qt::ControlModifier, {}); }},
        {"paste over all (Ctrl+V)",
         [&text](QLineEdit* field) {
             field->setText(text);
             field->selectAll();
             QApplication::clipboard()->setText(text);
         },
         [](QLineEdit* field) { Press(field, Qt::Key_V, Qt::ControlModifier, {}); }},
    };
    for (const Step& step : steps) {
        auto measure = [&step](QLineEdit* field) {
            return BenchReport::MedianMs(
                kRuns,
                [&] {
                    step.prepare(field);
                    field->setFocus();
                    Painted(field);
                },
                [&] {
                    step.timed(field);
                    Painted(field);
                });
        };
        const double oursMs = measure(ours);
        const double plainMs = measure(&plain);
        if (ours->text().size() != kTextLength) {
            std::fprintf(stderr, "the field holds %lld characters after '%s'\n",
                         static_cast<long long>(ours->text().size()), step.name);
            return 1;
        }
        std::printf("  %-26s field %8.1f ms   plain QLineEdit %8.1f ms\n", step.name, oursMs,
                    plainMs);
        BenchReport::Row(std::string("Field, 1 MiB, ") + step.name,
                         BenchReport::Fixed(oursMs, 1) + " ms", "plain QLineEdit",
                         BenchReport::Fixed(plainMs, 1) + " ms", oursMs / plainMs,
                         "<= " + BenchReport::Fixed(kTargetMs, 0) + " ms", oursMs <= kTargetMs);
    }
    return 0;
}
