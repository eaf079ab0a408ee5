// Normalization on arbitrary bytes against the plain model (the whole text
// decoded, decomposed, ordered with std::stable_sort and composed pair by
// pair through a map): the result in the form the first byte chooses, its
// length when only measured, the prefix written at a capacity the second
// byte chooses, is_normalized, the result's own normality, and the same
// text in UTF-16 through the forms the SQL functions use.
#include <cstring>

#include "fuzz_input.hpp"
#include "mappings/normalize.hpp"
#include "normalize_model.hpp"

namespace {

// What is written at capacity cap: the bytes up to cap, and the length.
std::string written(const uint8_t *text, size_t len, int form, size_t cap, size_t &length)
{
    std::vector<uint8_t> out(cap + 1, 0xAA);
    length = ky_utf8_normalize(cap ? out.data() : nullptr, cap, text, len, form);
    fuzz::check(out[cap] == 0xAA, "nothing is written past the capacity");
    return std::string(out.begin(), out.begin() + long(cap));
}

void check_utf16(const std::u32string &cps, int form, const std::u32string &expected)
{
    for (bool big_endian : {false, true}) {
        const ky_encoder write = big_endian ? ky_utf16be_write : ky_utf16le_write;
        kytest::heap_text in(kytest::encode(cps, write));
        const kytest::bytes want = kytest::encode(expected, write);
        auto normalize = big_endian ? ky::utf16be_normalize : ky::utf16le_normalize;
        auto is_normalized = big_endian ? ky::utf16be_is_normalized : ky::utf16le_is_normalized;
        std::vector<uint8_t> out(want.size() + 2);
        fuzz::check(normalize(out.data(), out.size(), in.data(), in.size(), form) == want.size(), "UTF-16 length");
        fuzz::check(std::equal(want.begin(), want.end(), out.begin()), "UTF-16 result");
        fuzz::check(out[want.size()] == 0 && out[want.size() + 1] == 0, "UTF-16 terminator");
        const bool same = in.size() == want.size() && std::equal(want.begin(), want.end(), in.data());
        fuzz::check(is_normalized(in.data(), in.size(), form) == int(same), "UTF-16 is_normalized");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::input in{data, size};
    const int form = in.byte() % 4;
    const size_t cap_choice = in.byte();
    const std::string text(reinterpret_cast<const char *>(in.data), in.size);
    const auto &model = kytest::normalize_model::get();
    const std::u32string cps = kytest::normalize_model::decode(text);
    const std::u32string normalized = model.normalize(cps, form);
    const std::string expected = kytest::normalize_model::encode(normalized);

    kytest::heap_text src(kytest::bytes(text.begin(), text.end()));
    size_t length = 0;
    const std::string full = written(src.data(), src.size(), form, expected.size() + 1, length);
    fuzz::check(length == expected.size() && full == expected + '\0', "the model's result, then the terminator");
    fuzz::check(ky_utf8_normalize(nullptr, 0, src.data(), src.size(), form) == expected.size(), "measured length");

    // At a smaller capacity: the longest prefix of whole characters.
    const size_t cap = cap_choice % (expected.size() + 2);
    const std::string part = written(src.data(), src.size(), form, cap, length);
    size_t whole = std::min(cap, expected.size());
    while (whole > 0 && whole < expected.size() && (uint8_t(expected[whole]) & 0xC0) == 0x80)
        whole--;
    fuzz::check(part.compare(0, whole, expected, 0, whole) == 0, "a prefix of the result");
    fuzz::check(cap == whole || part[whole] == 0, "the terminator after the prefix");

    fuzz::check(ky_utf8_is_normalized(src.data(), src.size(), form) == int(expected == text), "is_normalized");
    kytest::heap_text result(kytest::bytes(expected.begin(), expected.end()));
    fuzz::check(ky_utf8_is_normalized(result.data(), result.size(), form) == 1, "the result is normalized");
    check_utf16(cps, form, normalized);
    return 0;
}
