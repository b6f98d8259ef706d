// One flag for each unit of a text, as a bit; no Qt needed to fill one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Flags are set in the order of their units, and every flag past the last one set is off, so
// a text with none costs nothing.
class UnitFlags {
public:
    bool operator[](size_t unit) const {
        const size_t word = unit / kBits;
        return word < m_words.size() && ((m_words[word] >> (unit % kBits)) & 1) != 0;
    }
    bool None() const { return m_words.empty(); }
    void Reserve(size_t units) { m_words.reserve(units / kBits + 1); }

    void Set(size_t unit) {
        const size_t word = unit / kBits;
        if (word >= m_words.size()) {
            m_words.resize(word + 1, 0);
        }
        m_words[word] |= std::uint64_t{1} << (unit % kBits);
    }

    // Turns on the flags of count units from unit on.
    void Set(size_t unit, size_t count) {
        for (const size_t end = unit + count; unit < end; ++unit) {
            Set(unit);
        }
    }

    // Turns on the flags of the bits in the word of units kBits * index on.
    void SetWord(size_t index, std::uint64_t bits) {
        if (bits == 0) {
            return;
        }
        if (index >= m_words.size()) {
            m_words.resize(index + 1, 0);
        }
        m_words[index] |= bits;
    }

    // The flags of units kBits * index up to the next word's, the first in the lowest bit.
    static constexpr size_t kBits = 64;
    std::uint64_t Word(size_t index) const { return index < m_words.size() ? m_words[index] : 0; }

private:
    std::vector<std::uint64_t> m_words;
};
