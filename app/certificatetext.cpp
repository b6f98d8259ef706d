/*
 * Builds one text from many separately rendered pieces. Each heading, label, value run and PEM
 * block goes through the answer renderer, and a joiner appends the result and shifts its escapes
 * to their place in the whole text.
 */
#include "certificatetext.h"

#include "utf8.h"

namespace {

// Pieces rendered one after the other, their escapes moved to where each piece lands.
class Joined {
public:
    void Add(std::string_view bytes, AnswerRenderOptions options = {}) {
        RenderedAnswer piece = RenderAnswer(bytes, options);
        for (AnswerEscape escape : piece.escapes) {
            escape.start += m_units;
            // Escapes that touch become one, even across pieces: one at 10 of length 4 and the
            // next at 14 give a single escape of length 8.
            if (!m_out.escapes.empty() &&
                m_out.escapes.back().start + m_out.escapes.back().length == escape.start) {
                m_out.escapes.back().length += escape.length;
            } else {
                m_out.escapes.push_back(escape);
            }
        }
        // The renderer writes valid UTF-8.
        m_units += Utf16Units(piece.text);
        m_out.text += piece.text;
    }

    RenderedAnswer Take() { return std::move(m_out); }

private:
    RenderedAnswer m_out;
    int m_units = 0;
};

} // namespace

RenderedAnswer
RenderCertificates(const std::vector<TlsCertificate>& chain,
                   const std::function<std::string(size_t at, size_t count)>& heading) {
    Joined view;
    for (size_t at = 0; at < chain.size(); ++at) {
        view.Add(heading(at, chain.size()) + "\n");
        for (const TlsCertificateField& field : chain[at].fields) {
            view.Add(field.label + ": ");
            for (const TlsTextRun& run : field.value) {
                view.Add(run.bytes, {.encoding = run.sevenBit ? AnswerEncoding::SevenBit
                                                              : AnswerEncoding::Utf8,
                                     .escapeLineBreaks = true});
            }
            view.Add("\n");
        }
        view.Add(chain[at].pem + "\n");
    }
    return view.Take();
}
