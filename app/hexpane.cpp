/*
 * Sets up a pane's hex view with two actions, one to copy the selection and one to go to an
 * offset, and reads the offset the user types. HexPaneOf does this once for a pane and later gives
 * the same view back. The offset dialog runs ParseOffset on each change to decide whether OK is
 * offered, and once more on the accepted text to move the view.
 */
#include "hexpane.h"

#include "hexface.h"
#include "hexview.h"
#include "panesetting.h"
#include "rawtext.h"
#include "textview.h"
#include <QCoreApplication>

#include <QAction>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QInputDialog>
#include <QPushButton>

#include <cctype>

namespace {

// Past 15 hex digits, or as many decimal ones, a long long could overflow.
constexpr size_t kMostDigits = 15;

// "4d2" in base 16 goes 4, then 4 * 16 + 13 = 77, then 77 * 16 + 2 = 1234. No sign is taken, so a
// result is never negative.
std::optional<long long> ParseDigits(std::string_view digits, int base) {
    if (digits.empty() || digits.size() > kMostDigits) {
        return std::nullopt;
    }
    long long value = 0;
    for (const char c : digits) {
        // A character that is no hex digit gets the base itself as its value, so the one test
        // below turns away both it and a letter in a decimal number.
        const int digit = std::isdigit(static_cast<unsigned char>(c)) != 0 ? c - '0'
                          : std::isxdigit(static_cast<unsigned char>(c)) != 0
                              ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                              : base;
        if (digit >= base) {
            return std::nullopt;
        }
        value = value * base + digit;
    }
    return value;
}

// Asks for the offset without a loop of its own, so that a running request still ends; OK is
// offered only for an offset within the bytes.
void AskForOffset(HexView& view) {
    // The dialog is the view's child and deletes itself on closing, so it cannot outlive the view
    // its lambdas hold by reference.
    auto* ask = new QInputDialog(&view);
    ask->setAttribute(Qt::WA_DeleteOnClose);
    ask->setWindowTitle(
        QCoreApplication::translate("HexPane", "오프셋으로 이동...").remove(QStringLiteral("...")));
    ask->setLabelText(QCoreApplication::translate(
        "HexPane", "오프셋 (10진수, 또는 0x나 0으로 시작하는 16진수):"));
    ask->setOkButtonText(QCoreApplication::translate("HexPane", "이동"));
    ask->setCancelButtonText(QCoreApplication::translate("HexPane", "취소"));
    const auto offerOk = [ask, &view](const QString& text) {
        const std::optional<long long> offset = ParseOffset(text.toStdString());
        // The offset one past the last byte is already outside, and with no bytes no offset is
        // within.
        const bool within = offset && *offset < static_cast<long long>(view.Bytes().size());
        if (auto* buttons = ask->findChild<QDialogButtonBox*>()) {
            buttons->button(QDialogButtonBox::Ok)->setEnabled(within);
        }
    };
    QObject::connect(ask, &QInputDialog::textValueChanged, ask, offerOk);
    QObject::connect(ask, &QInputDialog::textValueSelected, &view, [&view](const QString& text) {
        if (const std::optional<long long> offset = ParseOffset(text.toStdString())) {
            view.GoToOffset(*offset);
        }
    });
    ask->open();
    // No change has been signalled yet, so the first check is made by hand: the empty field is no
    // offset, and OK starts disabled.
    offerOk(ask->textValue());
}

QAction* AddItem(HexView& view, const QString& label) {
    auto* item = new QAction(label, &view);
    view.addAction(item);
    return item;
}

} // namespace

HexView& HexPaneOf(TextView& pane) {
    // A view found among the direct children marks a pane already set up; without this return each
    // call would add the actions again.
    if (auto* made = pane.findChild<HexView*>(QString(), Qt::FindDirectChildrenOnly)) {
        return *made;
    }
    PaneSetting::Hex().SetLabel(QCoreApplication::translate("HexPane", "16진수"));
    HexView& view = HexFaceOf(pane);
    QObject::connect(AddItem(view, QCoreApplication::translate("HexPane", "이스케이프로 복사")),
                     &QAction::triggered, &view, [&view] {
                         // An empty selection leaves the clipboard as it was.
                         if (!view.SelectedBytes().empty()) {
                             QGuiApplication::clipboard()->setText(
                                 QString::fromStdString(WriteRawText(view.SelectedBytes())));
                         }
                     });
    QAction* goTo = AddItem(view, QCoreApplication::translate("HexPane", "오프셋으로 이동..."));
    goTo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    // The shortcut works only while this view has the focus, so several panes can each have Ctrl+G
    // without a clash.
    goTo->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(goTo, &QAction::triggered, &view, [&view] { AskForOffset(view); });
    return view;
}

std::optional<long long> ParseOffset(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    // "0x" alone is too short for this branch and fails further down, where x is not a hex digit.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        return ParseDigits(text.substr(2), 16);
    }
    const bool letters = text.find_first_of("abcdefABCDEF") != std::string_view::npos;
    // So "010" is 16 and "1e3" is 483, while a single "0" is left to the decimal reading.
    if (letters || (text.size() > 1 && text[0] == '0')) {
        return ParseDigits(text, 16);
    }
    // Commas only as the program writes numbers: one to three digits, then groups of three.
    std::string digits;
    // In "1,234" lead is 1, so commas are due at 1, 5, 9 and so on, and nowhere else. Without a
    // comma lead is the whole length and none is due.
    const size_t firstComma = text.find(',');
    const size_t lead = firstComma == std::string_view::npos ? text.size() : firstComma;
    for (size_t at = 0; at < text.size(); ++at) {
        const bool comma = at >= lead && (at - lead) % 4 == 0;
        if (comma != (text[at] == ',')) {
            return std::nullopt;
        }
        if (!comma) {
            digits += text[at];
        }
    }
    // The loop checks only where commas stand; this checks the groups' lengths. "1234,567" has a
    // lead of 4, and "12,34" leaves 3 characters after the lead where a multiple of 4 is needed.
    if (firstComma != std::string_view::npos &&
        (lead == 0 || lead > 3 || (text.size() - lead) % 4 != 0)) {
        return std::nullopt;
    }
    return ParseDigits(digits, 10);
}
