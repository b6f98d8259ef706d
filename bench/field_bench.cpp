// The parameter field of the real main window holding 1 MiB: the text set, a key typed at its
// end, everything selected and a 1 MiB paste over it, each up to the field painted, beside a
// plain QLineEdit of the same size and font (its maxLength raised to match), on the offscreen
// platform. Then the memory that 100 rounds of Ctrl+A, Ctrl+V of 1 MiB leave in the field's undo
// history, beside the history's bound.
#include "benchreport.h"
#include "benchwindow.h"
#include "lineedit.h"
#include "procstatus.h"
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
constexpr int kPasteRounds = 100;
// The undo history's bound, and room for the field's text and the clipboard's.
constexpr long kUndoAllowanceKiB = EditPane::kMostUndoBytes / 1024 + 16 * 1024;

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

// What the rounds of select all and paste add to the resident memory, the field's undo
// history starting empty. Each round's clipboard text is a copy of its own, as a desktop's
// clipboard hands over, rather than the one string the offscreen clipboard would share.
long UndoGrowthKiB(LineEdit* field, const QString& text) {
    field->SetText(text);
    field->setFocus();
    QApplication::processEvents();
    const long before = StatusKiB("VmRSS");
    for (int round = 0; round < kPasteRounds; ++round) {
        QString copy = text;
        copy[0] = QChar(u'a' + round % 26);
        QApplication::clipboard()->setText(copy);
        copy.clear();
        Press(field, Qt::Key_A, Qt::ControlModifier, {});
        Press(field, Qt::Key_V, Qt::ControlModifier, {});
    }
    Painted(field);
    return StatusKiB("VmRSS") - before;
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

    const long grown = UndoGrowthKiB(ours, text);
    const double grownMiB = static_cast<double>(grown) / 1024;
    std::printf("  %d rounds of Ctrl+A, Ctrl+V of 1 MiB: resident memory +%.1f MiB, undo bound "
                "%lld MiB\n",
                kPasteRounds, grownMiB, static_cast<long long>(EditPane::kMostUndoBytes >> 20));
    BenchReport::Row("Field, 1 MiB, 100 pastes over all: memory grown (MiB)",
                     BenchReport::Fixed(grownMiB, 1), "-", "-", 0,
                     "<= " + std::to_string(kUndoAllowanceKiB / 1024), grown <= kUndoAllowanceKiB);
    return 0;
}
