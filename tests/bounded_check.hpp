// The direct interface's output rules, checked for one function at every
// capacity (GoogleTest assertions; direct_model.hpp makes the expected
// output).
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "direct_model.hpp"

namespace kytest {

// At one capacity, in a heap block of exactly that size (the address
// sanitizer sees any byte written past it): the full length returned; the
// longest prefix of whole characters that fits written; a terminator of
// unit bytes after it where it fits; nothing else.
inline void expect_bounded_at(const std::function<size_t(uint8_t *, size_t)> &fn, const model_output &want, size_t unit,
                              const std::string &what, size_t cap)
{
    constexpr uint8_t canary = 0xA5;
    std::unique_ptr<uint8_t[]> block(cap ? new uint8_t[cap] : nullptr);
    if (cap)
        std::memset(block.get(), canary, cap);
    const size_t got = fn(block.get(), cap);
    ASSERT_EQ(got, want.data.size()) << what << ", cap " << cap;
    size_t prefix = 0;
    for (size_t e : want.ends)
        if (e <= cap)
            prefix = e;
    ASSERT_EQ(bytes(block.get(), block.get() + prefix), bytes(want.data.begin(), want.data.begin() + prefix))
        << what << ", cap " << cap;
    size_t k = prefix;
    if (cap - prefix >= unit) {
        for (size_t end = prefix + unit; k < end; k++)
            ASSERT_EQ(block[k], 0) << what << ", cap " << cap << ": the terminator";
    }
    for (; k < cap; k++)
        ASSERT_EQ(block[k], canary) << what << ", cap " << cap << ": byte " << k << " written";
}

// Every capacity up to the result's and a little more, and then generous
// (at least the given one: room for the most the text could give, which
// some functions write in a faster way): nothing past the result and its
// terminator is ever written.
inline void expect_bounded(const std::function<size_t(uint8_t *, size_t)> &fn, const model_output &want, size_t unit,
                           const std::string &what, size_t generous = 0)
{
    std::vector<size_t> caps;
    for (size_t cap = 0; cap <= want.data.size() + unit + 1; cap++)
        caps.push_back(cap);
    for (size_t cap : {generous, generous + 64})
        if (cap > want.data.size() + unit + 1)
            caps.push_back(cap);
    for (size_t cap : caps) {
        expect_bounded_at(fn, want, unit, what, cap);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

}  // namespace kytest
