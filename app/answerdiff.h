// Two answers compared line by line, and within a changed line character by character, as the
// answer pane shows them with their line ends: CR LF against LF, a zero byte against the text
// "\x00" and every invisible character are changes one can see. Answers that are mostly not
// text are compared as the hex view's lines (hexlines.h). The diff is libgit2's (git's xdiff).
// Past a bound the compare is coarser: whole lines, then blocks of lines. It runs on any thread.
#pragma once

#include "answertext.h"
#include "textrange.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The headers that change from one request to the next, left out on request.
std::span<const std::string_view> ChangingHeaders();
// The answer without those header lines in its heads.
std::string WithoutChangingHeaders(std::string_view answer);

// More than a quarter of the bytes are control bytes (other than tab, CR and LF) or not
// characters of the encoding (UTF-8, or CP949 whose pairs are characters too).
bool LooksBinary(std::string_view bytes, AnswerEncoding encoding = AnswerEncoding::Utf8);

struct CompareOptions {
    bool ignoreChangingHeaders = false;
    // How bytes from 0x80 up are read, as the answer pane reads them.
    AnswerEncoding encoding = AnswerEncoding::Utf8;
};

// How finely the compare went: the characters within changed lines, only whole lines (the
// deadline passed, or too many lines changed), or blocks of lines (too many lines to diff).
enum class CompareLevel { Characters, Lines, Blocks };

// One diff of git's xdiff cannot be stopped: the size bound keeps each short, and the cancel
// flag and the deadline are looked at between them.
struct CompareBounds {
    // Sides of more lines than this are compared as blocks of lines.
    size_t mostLines = 65536;
    // Past it no more characters are compared, and the changes are shown as whole lines.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    // Set from another thread to end the compare early; the result is then incomplete.
    const std::atomic<bool>* cancel = nullptr;
};

// A run of lines, zero-based; a run of no lines stands where the other side's lines would go.
struct LineRun {
    int first = 0;
    int count = 0;
};

struct CompareSide {
    // UTF-8 text, lines separated by '\n', and the renderer's escapes in it (UTF-16 units).
    std::string text;
    std::vector<TextRange> escapes;
    // Where each line starts, in UTF-16 units.
    std::vector<int> lineStarts;
    // The changed characters of changed lines that have a counterpart, in UTF-16 units.
    std::vector<TextRange> changedChars;
    // The answer's bytes this side's changes show: those of the changed characters on lines
    // with a counterpart, all of a line's without one.
    size_t changedBytes = 0;
};

struct CompareChange {
    LineRun left;
    LineRun right;
};

struct AnswerComparison {
    bool hex = false;
    CompareLevel level = CompareLevel::Characters;
    // Cancelled before its end: nothing in it is to be shown.
    bool cancelled = false;
    CompareSide left;
    CompareSide right;
    std::vector<CompareChange> changes;
    // Over all changes, the larger side of each.
    size_t changedLines = 0;
    size_t changedBytes = 0;
};

AnswerComparison CompareAnswers(std::string_view left, std::string_view right,
                                CompareOptions options = {}, const CompareBounds& bounds = {});
