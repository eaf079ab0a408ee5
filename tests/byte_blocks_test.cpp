// Each block kind's masks against a byte-at-a-time model, on random bytes
// rich in the values the tests look for.
#include <gtest/gtest.h>

#include <random>

#include "like/byte_blocks.hpp"

namespace {

using namespace ky::like;

// The mask of a block with bit i * step set for each byte i that pred holds.
template <class Block, class Pred>
typename Block::mask model(const uint8_t *p, Pred pred)
{
    typename Block::mask m = 0;
    for (size_t i = 0; i < Block::size; i++)
        if (pred(p[i]))
            m |= typename Block::mask(1) << (i * Block::step);
    return m;
}

template <class Block>
void check_block_kind()
{
    std::mt19937 rng(7);
    const uint8_t pool[] = {0, 1, 'a', 'A', 'b', 'B', 0x7F, 0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xEF, 0xF0, 0xFF};
    std::uniform_int_distribution<int> any(0, 255), pick(0, int(std::size(pool)) - 1), coin(0, 1);
    for (int n = 0; n < 20000; n++) {
        uint8_t bytes[Block::size];
        for (uint8_t &b : bytes)
            b = coin(rng) ? uint8_t(any(rng)) : pool[pick(rng)];
        const Block x(bytes);
        const uint8_t b = pool[pick(rng)], set = pool[pick(rng)];
        EXPECT_EQ(x.template bit<7>(), model<Block>(bytes, [](uint8_t v) { return v & 0x80; }));
        EXPECT_EQ(x.template bit<6>(), model<Block>(bytes, [](uint8_t v) { return v & 0x40; }));
        EXPECT_EQ(x.template bit<5>(), model<Block>(bytes, [](uint8_t v) { return v & 0x20; }));
        EXPECT_EQ(x.template bit<4>(), model<Block>(bytes, [](uint8_t v) { return v & 0x10; }));
        EXPECT_EQ(x.equal(Block::spread(b)), model<Block>(bytes, [&](uint8_t v) { return v == b; }));
        EXPECT_EQ(x.equal_with(Block::spread(b | set), Block::spread(set)),
                  model<Block>(bytes, [&](uint8_t v) { return (v | set) == (b | set); }));
    }
}

TEST(ByteBlocks, WordMasksMatchTheModel) { check_block_kind<word_block>(); }

TEST(ByteBlocks, WidestMasksMatchTheModel) { check_block_kind<widest_block>(); }

}  // namespace
