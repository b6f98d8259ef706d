#include "certificatetext.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

std::string Heading(size_t at, size_t count) {
    return "H" + std::to_string(at + 1) + "/" + std::to_string(count);
}

std::vector<std::pair<int, int>> Escapes(const RenderedAnswer& shown) {
    std::vector<std::pair<int, int>> escapes;
    for (const AnswerEscape& escape : shown.escapes) {
        escapes.emplace_back(escape.start, escape.length);
    }
    return escapes;
}

// The view's own lines stay lines and a value's line breaks do not; escapes are counted in
// UTF-16 across the whole text, a 7-bit run escapes every byte from 0x80 up, and escapes of
// runs that touch are one.
TEST(RenderCertificatesTest, EscapesValuesOnTheirOwnLines) {
    const std::vector<TlsCertificate> chain = {
        {{{"Subject", {{"CN=\xF0\x9F\x98\x80\xE2\x80\xAE"}}},
          {"Subject alternative names",
           {{"DNS:"}, {"a\r\nb\xC3\xA9", true}, {"\xE2\x80\x8B, IP:1"}}}},
         "-----BEGIN X-----\nAAAA\n-----END X-----\n"},
        {{{"Issuer", {{"O=x\xE2\x80\xA8y"}}}}, "P\n"},
    };
    const RenderedAnswer shown = RenderCertificates(chain, Heading);
    EXPECT_EQ(shown.text, "H1/2\n"
                          "Subject: CN=\xF0\x9F\x98\x80\\u{202E}\n"
                          "Subject alternative names: DNS:a\\r\\nb\\xC3\\xA9\\u{200B}, IP:1\n"
                          "-----BEGIN X-----\nAAAA\n-----END X-----\n\n"
                          "H2/2\n"
                          "Issuer: O=x\\u{2028}y\n"
                          "P\n\n");
    const std::vector<std::pair<int, int>> expected = {{19, 8}, {60, 4}, {65, 16}, {144, 8}};
    EXPECT_EQ(Escapes(shown), expected);
}

TEST(RenderCertificatesTest, NoChainIsNoText) {
    const RenderedAnswer shown = RenderCertificates({}, Heading);
    EXPECT_EQ(shown.text, "");
    EXPECT_TRUE(shown.escapes.empty());
}

} // namespace
