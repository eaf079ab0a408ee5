// Helpers shared by the tests: building encoded texts and exactly-sized
// heap copies of them (so that the address sanitizer sees any read past
// their end).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kytext.h"

namespace kytest {

using bytes = std::vector<uint8_t>;

struct codec {
    const char *name;
    ky_decoder read;
    ky_encoder write;
    ky_validator validate;
    size_t unit;  // bytes of the encoded 0 that ends a text
};

inline const codec codecs[] = {
    {"utf8", ky_utf8_read, ky_utf8_write, ky_utf8_validread, 1},
    {"utf16le", ky_utf16le_read, ky_utf16le_write, ky_utf16le_validread, 2},
    {"utf16be", ky_utf16be_read, ky_utf16be_write, ky_utf16be_validread, 2},
    {"utf16he", ky_utf16he_read, ky_utf16he_write, ky_utf16he_validread, 2},
};

// The encoding of the codepoints, without a terminator.
inline bytes encode(std::u32string_view cps, ky_encoder write)
{
    bytes out;
    for (char32_t c : cps) {
        uint8_t buf[4];
        uint8_t *end = write(static_cast<uint32_t>(c), buf);
        out.insert(out.end(), buf, end);
    }
    return out;
}

// The encoding of the codepoints followed by the encoded 0.
inline bytes encode_z(std::u32string_view cps, ky_encoder write)
{
    bytes out = encode(cps, write);
    uint8_t buf[4];
    out.insert(out.end(), buf, write(0, buf));
    return out;
}

inline bytes utf8(std::string_view s) { return bytes(s.begin(), s.end()); }
inline bytes utf8_z(std::string_view s)
{
    bytes b = utf8(s);
    b.push_back(0);
    return b;
}

// A heap block holding exactly the given bytes and nothing after them.
class heap_text {
public:
    explicit heap_text(const bytes &b) : size_(b.size()), data_(new uint8_t[b.size() ? b.size() : 1])
    {
        if (!b.empty())
            std::memcpy(data_.get(), b.data(), b.size());
    }
    const uint8_t *data() const { return data_.get(); }
    const uint8_t *end() const { return data_.get() + size_; }
    size_t size() const { return size_; }

private:
    size_t size_;
    std::unique_ptr<uint8_t[]> data_;
};

inline std::u32string decode_all(const uint8_t *text, ky_decoder read)
{
    std::u32string out;
    for (;;) {
        uint32_t cp = 0;
        text = read(text, &cp);
        if (cp == 0)
            return out;
        out.push_back(static_cast<char32_t>(cp));
    }
}

}  // namespace kytest

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

namespace kytest {

inline bool in_ci()
{
    const char *ci = std::getenv("CI");
    return ci && std::string_view(ci) == "true";
}

inline std::vector<std::string> read_lines(std::ifstream &in, size_t most)
{
    std::vector<std::string> out;
    std::string line;
    while (out.size() < most && std::getline(in, line))
        if (!line.empty())
            out.push_back(line);
    return out;
}

// Lines of a file of the multilingual corpus, or nothing when it is absent,
// which is allowed outside CI only: CI always runs the tests over it.
inline std::vector<std::string> corpus_lines(const std::string &name, size_t most = SIZE_MAX)
{
    std::string path = std::string(KYTEXT_CORPUS_DIR) + "/" + name;
    std::ifstream in(path);
    if (!in) {
        if (in_ci()) {
            std::fprintf(stderr, "no corpus file %s: CI runs the tests over the corpus (../shared/corpus)\n",
                         path.c_str());
            std::exit(1);
        }
        std::printf("no corpus file %s: the tests that need it are skipped\n", path.c_str());
    }
    return read_lines(in, most);
}

// Why a test that needs the corpus was skipped.
inline std::string no_corpus()
{
    return std::string("no corpus in ") + KYTEXT_CORPUS_DIR +
           " (optional outside CI: ../shared/corpus beside the checkout, or -DKYTEXT_CORPUS=DIR)";
}

// Lines of a fixture of the repository (tests/fixtures/): always there.
inline std::vector<std::string> fixture_lines(const std::string &name)
{
    std::string path = std::string(KYTEXT_FIXTURE_DIR) + "/" + name;
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot open the fixture %s\n", path.c_str());
        std::exit(1);
    }
    return read_lines(in, SIZE_MAX);
}

inline std::u32string codepoints_of(const std::string &utf8_text)
{
    bytes b = utf8_z(utf8_text);
    return decode_all(b.data(), ky_utf8_read);
}

// A random text of up to max_len codepoints drawn from the alphabet.
inline std::u32string random_text(std::mt19937 &rng, std::u32string_view alphabet, size_t max_len)
{
    std::uniform_int_distribution<size_t> len(0, max_len), pick(0, alphabet.size() - 1);
    std::u32string out;
    for (size_t n = len(rng); n > 0; n--)
        out.push_back(alphabet[pick(rng)]);
    return out;
}

// Codepoints rich in multi-codepoint folds, equal weights and case pairs.
inline constexpr std::u32string_view fold_alphabet =
    U"sS\u00DF\u1E9Ef\uFB00\uFB01\uFB03iI\u0130\u0307kK\u212Aa\u00E4A;\u037E0\u0660 \u00E9e\u0301\u03A3\u03C3\u03C2"
    U"\u0149n\u01C5\U0001F600";

}  // namespace kytest
