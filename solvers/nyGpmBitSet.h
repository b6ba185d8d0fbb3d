#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A fixed-size set of variable indices, one bit per variable in 32-bit words. Sized once; every
// operation afterwards works in place, so the gradient projection loop allocates nothing.
class nyGpmBitSet
{
public:
    nyGpmBitSet() = default;
    explicit nyGpmBitSet(int size) { resize(size); }

    // m bits, all cleared.
    void resize(int size)
    {
        m_size = size;
        m_words.assign(std::size_t((size + 31) / 32), 0u);
    }
    int size() const { return m_size; }

    bool test(int i) const { return (m_words[std::size_t(i) >> 5] >> (unsigned(i) & 31u)) & 1u; }
    void set(int i) { m_words[std::size_t(i) >> 5] |= 1u << (unsigned(i) & 31u); }
    void reset(int i) { m_words[std::size_t(i) >> 5] &= ~(1u << (unsigned(i) & 31u)); }
    void assign(int i, bool value) { value ? set(i) : reset(i); }
    void clear()
    {
        for (uint32_t& w : m_words)
            w = 0u;
    }

    // Number of set bits.
    int count() const
    {
        int c = 0;
        for (uint32_t w : m_words)
            c += __builtin_popcount(w);
        return c;
    }

    // Copies the bits of other (same size; no allocation).
    void copyFrom(const nyGpmBitSet& other)
    {
        for (std::size_t k = 0; k < m_words.size(); ++k)
            m_words[k] = other.m_words[k];
    }

    // this = a xor b (all three the same size).
    void setXor(const nyGpmBitSet& a, const nyGpmBitSet& b)
    {
        for (std::size_t k = 0; k < m_words.size(); ++k)
            m_words[k] = a.m_words[k] ^ b.m_words[k];
    }

    bool operator==(const nyGpmBitSet& other) const { return m_words == other.m_words; }
    bool operator!=(const nyGpmBitSet& other) const { return !(*this == other); }

private:
    int m_size = 0;
    std::vector<uint32_t> m_words;
};
