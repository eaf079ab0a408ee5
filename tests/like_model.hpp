// A reference matcher for LIKE: memoised recursion over the pattern's
// tokens and the text's case-folded codepoints. For the tests and the LIKE fuzzer.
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

// Whether tokens i.. match folded codepoints j.., with each (i, j) worked
// out once: plain recursion is exponential in the number of '%'.
class token_matcher {
public:
    token_matcher(const std::vector<token> &p, const std::u32string &t)
        : p_(p), t_(t), memo_((p.size() + 1) * (t.size() + 1), unknown) {}

    bool matches(size_t i, size_t j)
    {
        signed char &known = memo_[i * (t_.size() + 1) + j];
        if (known == unknown)
            known = work_out(i, j);
        return known;
    }

private:
    static constexpr signed char unknown = -1;

    bool work_out(size_t i, size_t j)
    {
        if (i == p_.size())
            return j == t_.size();
        switch (p_[i].kind) {
        case token::any_run: return matches(i + 1, j) || (j < t_.size() && matches(i, j + 1));
        case token::any_one: return j < t_.size() && matches(i + 1, j + 1);
        default:
            return t_.compare(j, p_[i].fold.size(), p_[i].fold) == 0 && matches(i + 1, j + p_[i].fold.size());
        }
    }

    const std::vector<token> &p_;
    const std::u32string &t_;
    std::vector<signed char> memo_;
};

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
    return token_matcher(tokens, folded).matches(0, 0);
}

}  // namespace kytest
