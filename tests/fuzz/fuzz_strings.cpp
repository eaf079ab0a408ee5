// Whole-text operations on arbitrary bytes, zero-terminated and bounded:
// no crash, and counts that agree with what the converters store and write.
#include "fuzz_input.hpp"

// Decodes the zero-terminated text, writes its codepoints in each codec and compares that with the
// direct conversion, then counts and decodes the bounded form. Each count comes before its
// conversion because it sizes the buffer to be filled.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::input in{data, size};
    const kytest::codec &c = in.codec();
    kytest::bytes raw = in.piece();
    kytest::heap_text z(fuzz::terminated(raw, c)), bounded(fuzz::aligned(raw, c));

    int32_t n = ky_strlen(z.data(), c.read);
    // The filler is not 0, so a 0 found at index n must have been stored by ky_readstr.
    std::vector<uint32_t> cps(size_t(n) + 1, 0xDEADBEEF);
    ky_readstr(z.data(), cps.data(), c.read);
    fuzz::check(cps[size_t(n)] == 0, "ky_readstr stores ky_strlen codepoints, then 0");
    for (int32_t i = 0; i < n; i++)
        fuzz::check(cps[size_t(i)] != 0, "no 0 before the end");
    fuzz::check(ky_strbytelen(z.data(), c.read) <= int32_t(z.size() - c.unit), "ky_strbytelen stays inside the text");

    for (const auto &out : kytest::codecs) {
        int32_t bytes = ky_bytelen(cps.data(), out.write);
        // Eight guard bytes follow the terminator: with 3 bytes of UTF-8 it lies at index 3, and
        // index 4 must still be 0xAA.
        kytest::bytes written(size_t(bytes) + out.unit + 8, 0xAA);
        ky_writestr(cps.data(), written.data(), out.write);
        fuzz::check(written[size_t(bytes) + out.unit] == 0xAA, "ky_writestr writes ky_bytelen bytes and a terminator");
        kytest::bytes transformed(size_t(bytes) + out.unit);
        ky_transformstr(z.data(), transformed.data(), c.read, out.write);
        // The range is the whole of transformed, so the terminator is compared too and the guard
        // bytes of written are not.
        fuzz::check(std::equal(transformed.begin(), transformed.end(), written.begin()), "ky_transformstr writes the same");
    }

    // The bounded forms, on a buffer with no terminator.
    int32_t nn = ky_strnlen(bounded.data(), bounded.size(), c.read);
    std::vector<uint32_t> ncps(size_t(nn) + 1, 0xDEADBEEF);
    ky_readnstr(bounded.data(), bounded.size(), ncps.data(), c.read);
    for (int32_t i = 0; i < nn; i++)
        fuzz::check(ncps[size_t(i)] != 0, "ky_readnstr stores ky_strnlen codepoints before any 0");
    fuzz::check(ky_strtransformnlen(bounded.data(), bounded.size(), c.read, ky_toupper, ky_utf8_read) >= 0, "count");
    // At the end of a word 'Σ' becomes 'ς' instead of 'σ', one codepoint in place of another.
    fuzz::check(_ky_strtransformlen(z.data(), c.read, _ky_tolower, ky_utf8_read, nullptr) ==
                    ky_strtransformlen(z.data(), c.read, ky_tolower, ky_utf8_read),
                "the final sigma changes no count");
    return 0;
}
