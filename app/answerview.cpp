#include "answerview.h"

#include "answertext.h"
#include "textview.h"

void ShowAnswerBytes(TextView& view, std::string bytes) {
    view.SetTextSource([bytes = std::move(bytes)](bool showLineEnds) {
        RenderedAnswer rendered = RenderAnswer(bytes, {showLineEnds});
        MarkedText made{QString::fromStdString(rendered.text), {}};
        made.marks.reserve(rendered.escapes.size());
        for (const AnswerEscape& escape : rendered.escapes) {
            made.marks.push_back({escape.start, escape.length});
        }
        return made;
    });
}
