// Each block kind's masks against a byte-at-a-time model, on random bytes
// rich in the values the tests look for.
#include <gtest/gtest.h>

#include <memory>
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
        EXPECT_EQ(Block::bits(x.template bit<7>()), model<Block>(bytes, [](uint8_t v) { return v & 0x80; }));
        EXPECT_EQ(Block::bits(x.template bit<6>()), model<Block>(bytes, [](uint8_t v) { return v & 0x40; }));
        EXPECT_EQ(Block::bits(x.template bit<5>()), model<Block>(bytes, [](uint8_t v) { return v & 0x20; }));
        EXPECT_EQ(Block::bits(x.template bit<4>()), model<Block>(bytes, [](uint8_t v) { return v & 0x10; }));
        EXPECT_EQ(Block::bits(x.equal(Block::spread(b))), model<Block>(bytes, [&](uint8_t v) { return v == b; }));
        EXPECT_EQ(Block::bits(x.equal_with(Block::spread(b | set), Block::spread(set))),
                  model<Block>(bytes, [&](uint8_t v) { return (v | set) == (b | set); }));
    }
}

// A text's last n bytes and its terminator, as a block: its bytes, then
// zeros, read from a heap block that ends at the terminator (so that the
// address sanitizer sees a read past it).
template <class Block>
void check_block_endings()
{
    std::mt19937 rng(16);
    std::uniform_int_distribution<int> any(1, 255);
    for (size_t n = 0; n < Block::size; n++)
        for (int trial = 0; trial < 50; trial++) {
            auto text = std::make_unique<uint8_t[]>(n + 1);
            uint8_t expected[Block::size] = {};
            for (size_t i = 0; i < n; i++)
                expected[i] = text[i] = uint8_t(any(rng));
            text[n] = 0;
            const Block x = Block::ending(text.get(), n), model(expected);
            for (uint8_t b : {0, 1, 0x41, 0x80, 0xC3, 0xFF})
                EXPECT_EQ(Block::bits(x.equal(Block::spread(b))), Block::bits(model.equal(Block::spread(b))))
                    << n << " bytes, " << int(b);
            EXPECT_EQ(Block::bits(x.template bit<7>()), Block::bits(model.template bit<7>())) << n << " bytes";
            EXPECT_EQ(Block::bits(x.template bit<0>()), Block::bits(model.template bit<0>())) << n << " bytes";
        }
}

// A lane's value K lanes before it, reaching into the block before, and
// the block of each byte's next byte.
template <class Block>
void check_block_shifts()
{
    std::mt19937 rng(8);
    std::uniform_int_distribution<int> coin(0, 1);
    for (int trial = 0; trial < 1000; trial++) {
        uint8_t before[Block::size], cur[Block::size + 1];
        for (uint8_t &b : before)
            b = uint8_t(coin(rng));
        for (uint8_t &b : cur)
            b = uint8_t(coin(rng));
        auto ones = [](const uint8_t *p) { return Block(p).equal(Block::spread(1)); };
        uint8_t one_back[Block::size], two_back[Block::size];
        for (size_t i = 0; i < Block::size; i++) {
            one_back[i] = i >= 1 ? cur[i - 1] : before[Block::size - 1];
            two_back[i] = i >= 2 ? cur[i - 2] : before[Block::size - 2 + i];
        }
        EXPECT_EQ(Block::bits(Block::template earlier<1>(ones(cur), ones(before))), Block::bits(ones(one_back)));
        EXPECT_EQ(Block::bits(Block::template earlier<2>(ones(cur), ones(before))), Block::bits(ones(two_back)));
        uint8_t next[Block::size];
        for (size_t i = 0; i < Block::size; i++)
            next[i] = i + 1 < Block::size ? cur[i + 1] : 0;
        EXPECT_EQ(Block::bits(Block(cur).next().equal(Block::spread(1))), Block::bits(ones(next)));
    }
}

TEST(ByteBlocks, WordShiftsMatchTheModel) { check_block_shifts<word_block>(); }

TEST(ByteBlocks, WidestShiftsMatchTheModel) { check_block_shifts<widest_block>(); }

TEST(ByteBlocks, WordEndingsHoldTheTextsLastBytes) { check_block_endings<word_block>(); }

TEST(ByteBlocks, WidestEndingsHoldTheTextsLastBytes) { check_block_endings<widest_block>(); }

TEST(ByteBlocks, WordMasksMatchTheModel) { check_block_kind<word_block>(); }

TEST(ByteBlocks, WidestMasksMatchTheModel) { check_block_kind<widest_block>(); }

}  // namespace
