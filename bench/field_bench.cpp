// The parameter field of the real main window holding 1 MiB: the text set, a key typed at its
// end, everything selected and a 1 MiB paste over it, each up to the field painted, beside a
// plain QLineEdit of the same size and font (its maxLength raised to match), on the offscreen
// platform.
#include "benchreport.h"
#include "benchwindow.h"
#include "lineedit.h"
#include "quorvindlg.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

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

enum class Step { Set, Type, SelectAll, Paste };

constexpr std::pair<Step, const char*> kSteps[] = {
    {Step::Set, "text set"},
    {Step::Type, "key typed at the end"},
    {Step::SelectAll, "select all (Ctrl+A)"},
    {Step::Paste, "paste over all (Ctrl+V)"},
};

// The field made ready for the step, ...
template <typename Field> void Prepare(Step step, Field* field, const QString& text) {
    switch (step) {
    case Step::Set:
        field->clear();
        break;
    case Step::Type:
        field->setText(text.left(text.size() - 1));
        break;
    case Step::SelectAll:
        field->setText(text);
        break;
    case Step::Paste:
        field->setText(text);
        field->selectAll();
        QApplication::clipboard()->setText(text);
        break;
    }
}

// ... and the step itself.
template <typename Field> void Take(Step step, Field* field, const QString& text) {
    switch (step) {
    case Step::Set:
        field->setText(text);
        break;
    case Step::Type:
        Press(field, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        break;
    case Step::SelectAll:
        Press(field, Qt::Key_A, Qt::ControlModifier, {});
        break;
    case Step::Paste:
        Press(field, Qt::Key_V, Qt::ControlModifier, {});
        break;
    }
}

template <typename Field> double Measure(Step step, Field* field, const QString& text) {
    return BenchReport::MedianMs(
        kRuns,
        [&] {
            Prepare(step, field, text);
            field->setFocus();
            Painted(field);
        },
        [&] {
            Take(step, field, text);
            Painted(field);
        });
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    CQuorvinDlg dialog;
    if (!ShowMainWindow(dialog)) {
        return 1;
    }
    auto* ours = dialog.findChild<LineEdit*>(QStringLiteral("parameterEdit"));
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
    for (const auto& [step, name] : kSteps) {
        const double oursMs = Measure(step, ours, text);
        const double plainMs = Measure(step, &plain, text);
        if (ours->text().size() != kTextLength) {
            std::fprintf(stderr, "the field holds %lld characters after '%s'\n",
                         static_cast<long long>(ours->text().size()), name);
            return 1;
        }
        std::printf("  %-26s field %8.1f ms   plain QLineEdit %8.1f ms\n", name, oursMs, plainMs);
        BenchReport::Row(std::string("Field, 1 MiB, ") + name,
                         BenchReport::Fixed(oursMs, 1) + " ms", "plain QLineEdit",
                         BenchReport::Fixed(plainMs, 1) + " ms", oursMs / plainMs,
                         "<= " + BenchReport::Fixed(kTargetMs, 0) + " ms", oursMs <= kTargetMs);
    }
    return 0;
}
