#include "answerview.h"

#include "hexpane.h"
#include "hexview.h"
#include "textview.h"

#include <memory>

void ShowAnswerBytes(TextView& view, SharedBytes bytes, std::function<AnswerEncoding()> reading) {
    const std::string_view shown = bytes.View();
    HexPaneOf(view).SetBytes(shown, std::make_shared<const SharedBytes>(bytes));
    view.SetTextSource([bytes = std::move(bytes), reading = std::move(reading)](bool showLineEnds) {
        // Written straight into the view's string: no UTF-8 copy to convert, and the room
        // left over at the end is never touched, so it takes no memory.
        MarkedText made;
        const AnswerEncoding encoding = reading ? reading() : AnswerEncoding::Utf8;
        const size_t units = RenderAnswerUtf16(
            bytes.View(), {showLineEnds, encoding},
            [&made](size_t room) {
                made.units = QString(static_cast<qsizetype>(room), Qt::Uninitialized);
                return reinterpret_cast<char16_t*>(made.units.data());
            },
            made.escapedBytes, made.marks);
        made.units.truncate(static_cast<qsizetype>(units));
        return made;
    });
}
