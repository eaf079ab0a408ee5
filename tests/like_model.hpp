// A reference matcher for LIKE: plain recursion over the pattern's tokens
// and the text's case-folded codepoints. For the tests and the LIKE fuzzer.
#pragma once

#include <string>
#include <vector>

#include "test_text.hpp"

namespace kytest {

struct token {
    enum { any_run, any_one, literal } kind;
    std::u32string fold;
};

inline std::u32string fold_of(char32_t c)
{
    const uint8_t *f = ky_tofold(uint32_t(c));
    return f ? decode_all(f, ky_utf8_read) : std::u32string(1, c);
}

inline bool like_tokens(const std::vector<token> &p, size_t i, const std::u32string &t, size_t j)
{
    if (i == p.size())
        return j == t.size();
    switch (p[i].kind) {
    case token::any_run:
        for (size_t k = j; k <= t.size(); k++)
            if (like_tokens(p, i + 1, t, k))
                return true;
        return false;
    case token::any_one: return j < t.size() && like_tokens(p, i + 1, t, j + 1);
    default:
        return t.compare(j, p[i].fold.size(), p[i].fold) == 0 && like_tokens(p, i + 1, t, j + p[i].fold.size());
    }
}

inline int reference_like(const std::u32string &pattern, const std::u32string &text, char32_t escape)
{
    std::vector<token> tokens;
    for (size_t i = 0; i < pattern.size(); i++) {
        char32_t c = pattern[i];
        if (escape && c == escape) {
            if (++i == pattern.size())
                return 0;
            tokens.push_back({token::literal, fold_of(pattern[i])});
        } else if (c == '%') {
            tokens.push_back({token::any_run, {}});
        } else if (c == '_') {
            tokens.push_back({token::any_one, {}});
        } else {
            tokens.push_back({token::literal, fold_of(c)});
        }
    }
    std::u32string folded;
    for (char32_t c : text)
        folded += fold_of(c);
    return like_tokens(tokens, 0, folded, 0);
}

}  // namespace kytest
