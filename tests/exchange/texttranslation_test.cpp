// The status texts through a translator set by hand, as the program sets Qt's: each piece in
// the other language, numbers moved where the translation puts them, and Korean again without.
#include "exchangestatus.h"
#include "texttranslation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace {

struct English {
    const char* context;
    const char* source;
    const char* translation;
};

// The same word in two contexts: a step is "connecting", a time is "connect".
constexpr English kEnglish[] = {
    {"ExchangeStatus", "실패: ", "Failed: "},
    {"ExchangeStatus", "연결", "connecting"},
    {"ExchangeStatus", "연결 거부됨", "connection refused"},
    {"ExchangeStatus", "%1 안에 연결 응답 없음", "no connection within %1"},
    {"ExchangeStatus", "초", " s"},
    {"ExchangeTimes", "조회", "lookup"},
    {"ExchangeTimes", "연결", "connect"},
};

std::string ToEnglish(const char* context, const char* source) {
    for (const English& row : kEnglish) {
        if (std::strcmp(row.context, context) == 0 && std::strcmp(row.source, source) == 0) {
            return row.translation;
        }
    }
    return source;
}

class TextTranslationTest : public ::testing::Test {
protected:
    void TearDown() override { SetTextTranslator({}); }
};

ExchangeReport Failed(ExchangeFailure failure) {
    ExchangeReport report;
    report.failedStep = ExchangeStep::Connect;
    report.failure = failure;
    report.endpoint = "127.0.0.1:8080";
    report.times.lookupMs = 0;
    report.times.connectMs = 1;
    return report;
}

TEST_F(TextTranslationTest, AFailureSpeaksTheTranslatorsLanguageAndKoreanWithoutIt) {
    const struct {
        const char* name;
        ExchangeFailure failure;
        std::string english;
        std::string korean;
    } cases[] = {
        {"Refused", ExchangeFailure::Refused, "Failed: connecting - connection refused",
         "실패: 연결 - 연결 거부됨"},
        // The limit moves from before the words to after them.
        {"ConnectTimeout", ExchangeFailure::ConnectTimeout,
         "Failed: connecting - no connection within 5 s", "실패: 연결 - 5초 안에 연결 응답 없음"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ExchangeReport report = Failed(c.failure);
        SetTextTranslator(ToEnglish);
        EXPECT_EQ(ExchangeStatusText(report),
                  c.english + " · 127.0.0.1:8080 · lookup 0 ms, connect 1 ms");
        SetTextTranslator({});
        EXPECT_EQ(ExchangeStatusText(report),
                  c.korean + " · 127.0.0.1:8080 · 조회 0 ms, 연결 1 ms");
    }
}

TEST_F(TextTranslationTest, PlaceholdersTakeTheArgumentsOnceAndLeaveTheRest) {
    const TranslatableText text = QUORVIN_TEXT("Test", "%2 then %1, 100%, %3%");
    // An argument's own %1 is not filled again; %3 has no argument.
    EXPECT_EQ(Tr(text, {"a%1", "b"}), "b then a%1, 100%, %3%");
    EXPECT_EQ(Tr(text), "%2 then %1, 100%, %3%");
}

// A translator replaced while another thread reads texts: each text whole in one language.
TEST_F(TextTranslationTest, ReplacingTheTranslatorWhileTextsAreReadIsSafe) {
    constexpr int kReads = 2000;
    constexpr int kSwaps = 200;
    const TranslatableText text = QUORVIN_TEXT("ExchangeStatus", "연결 거부됨");
    std::atomic<int> mixed{0};
    std::thread reader([&] {
        for (int i = 0; i < kReads; ++i) {
            const std::string shown = Tr(text);
            if (shown != "연결 거부됨" && shown != "connection refused") {
                ++mixed;
            }
        }
    });
    for (int i = 0; i < kSwaps; ++i) {
        SetTextTranslator(i % 2 == 0 ? TextTranslator(ToEnglish) : TextTranslator());
    }
    reader.join();
    EXPECT_EQ(mixed.load(), 0);
}

} // namespace
