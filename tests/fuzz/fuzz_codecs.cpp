// Validators against an independent definition of well-formedness; for
// well-formed text, decoding then encoding gives back the bytes, and
// re-encoding between any two encodings round-trips.
#include <algorithm>

#include "fuzz_input.hpp"

namespace {

// Surrogates D800 to DFFF are excluded, so both D7FF and E000 pass.
bool scalar(uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// The length of the shortest encoding of a scalar that the bytes begin
// with, or 0, by the definition of UTF-8 (RFC 3629).
int32_t reference_utf8(const uint8_t *s, size_t n)
{
    // Indexed by sequence length, so entry 0 is a filler that the loop from 1 never reads.
    static const uint8_t lead_mask[] = {0, 0x80, 0xE0, 0xF0, 0xF8}, lead_bits[] = {0, 0x00, 0xC0, 0xE0, 0xF0};
    // The smallest codepoint that needs each length. It rejects overlong forms: C0 80 decodes to
    // 0, below 0x80, and gives 0.
    static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (n == 0)
        return 0;
    for (size_t len = 1; len <= 4; len++) {
        if ((s[0] & lead_mask[len]) != lead_bits[len])
            continue;
        if (n < len)
            return 0;
        // Keeps the payload bits of the lead byte. For E2 82 AC that is 2, then 0x82, then 0x20AC,
        // which is at least 0x800, so the result is 3.
        uint32_t c = s[0] & uint8_t(~lead_mask[len]);
        for (size_t i = 1; i < len; i++) {
            if ((s[i] & 0xC0) != 0x80)
                return 0;
            c = c << 6 | (s[i] & 0x3F);
        }
        return scalar(c) && c >= least[len] ? int32_t(len) : 0;
    }
    return 0;
}

int32_t reference_utf16(const uint8_t *s, size_t n, bool big)
{
    // Reads two bytes with no bounds check, so n must be tested before each call: at least 2 for
    // unit(0), at least 4 for unit(2).
    auto unit = [&](size_t i) { return big ? uint32_t(s[i]) << 8 | s[i + 1] : uint32_t(s[i + 1]) << 8 | s[i]; };
    if (n < 2)
        return 0;
    uint32_t u = unit(0);
    if (u < 0xD800 || u > 0xDFFF)
        return 2;
    // A low surrogate cannot come first, and a high one needs a whole second unit after it.
    if (u > 0xDBFF || n < 4)
        return 0;
    uint32_t l = unit(2);
    return l >= 0xDC00 && l <= 0xDFFF ? 4 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kytest::heap_text t(kytest::bytes(data, data + size));
    // The host's byte order is taken from the host-endian encoder itself: the high byte 1 comes
    // first only on a big-endian host.
    const bool host_big = [] {
        uint8_t b[2];
        ky_utf16he_write(0x0102, b);
        return b[0] == 1;
    }();
    // Each offset is tried, so validators also start inside sequences; i == size covers the empty
    // text, where both sides must give 0.
    for (size_t i = 0; i <= size; i++) {
        size_t avail = size - i;
        fuzz::check(ky_utf8_validread(t.data() + i, avail) == reference_utf8(t.data() + i, avail), "utf8 validator");
        fuzz::check(ky_utf16le_validread(t.data() + i, avail) == reference_utf16(t.data() + i, avail, false), "utf16le");
        fuzz::check(ky_utf16be_validread(t.data() + i, avail) == reference_utf16(t.data() + i, avail, true), "utf16be");
        fuzz::check(ky_utf16he_validread(t.data() + i, avail) == reference_utf16(t.data() + i, avail, host_big), "utf16he");
    }
    for (const auto &c : kytest::codecs) {
        // The longest well-formed prefix without a 0 codepoint.
        size_t end = 0;
        std::u32string cps;
        while (end < size) {
            int32_t n = c.validate(t.data() + end, size - end);
            if (n == 0)
                break;
            uint32_t cp = 0;
            fuzz::check(c.read(t.data() + end, &cp) == t.data() + end + n, "a decoder's advance");
            // A 0 would end the text early for ky_transformstr, which is given no length.
            if (cp == 0)
                break;
            cps.push_back(char32_t(cp));
            end += size_t(n);
        }
        kytest::bytes prefix(data, data + end);
        fuzz::check(kytest::encode(cps, c.write) == prefix, "decode then encode gives the bytes back");
        kytest::heap_text src(fuzz::terminated(prefix, c));
        for (const auto &other : kytest::codecs) {
            // A codepoint takes at most four bytes in UTF-8 or UTF-16, and one more slot holds the
            // terminator.
            kytest::bytes there(4 * (cps.size() + 1));
            ky_transformstr(src.data(), there.data(), c.read, other.write);
            kytest::bytes back(4 * (cps.size() + 1));
            ky_transformstr(there.data(), back.data(), other.read, c.write);
            // Only the prefix's length is compared, as back is usually longer than the text.
            fuzz::check(std::equal(prefix.begin(), prefix.end(), back.begin()), "re-encoding round-trips");
        }
    }
    return 0;
}
