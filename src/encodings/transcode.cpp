// The direct interface's conversions between UTF-8 and UTF-16.
#include "bounded_run.hpp"
#include "transcode.hpp"

extern "C" {

// One input byte may need two of output: ASCII 41 becomes 41 00.
size_t ky_utf8_to_utf16le(uint8_t *dst, size_t cap, const uint8_t *src, size_t len)
{
    // The transcoder keeps the end of the whole text, so a sequence crossing a run's stop is read
    // whole.
    ky::utf8_transcoder t{src, src + len};
    return ky::run_bounded<ky::utf16_encoding<false>, ky::utf8_to_utf16_growth>(dst, cap, t);
}

size_t ky_utf8_to_utf16be(uint8_t *dst, size_t cap, const uint8_t *src, size_t len)
{
    ky::utf8_transcoder t{src, src + len};
    return ky::run_bounded<ky::utf16_encoding<true>, ky::utf8_to_utf16_growth>(dst, cap, t);
}

// A last odd byte sets the growth of 3, as U+FFFD; a unit gives at most 3 bytes from 2.
size_t ky_utf16le_to_utf8(uint8_t *dst, size_t cap, const uint8_t *src, size_t len)
{
    ky::utf16_transcoder<false> t{src, src + len};
    return ky::run_bounded<ky::utf8_encoding, ky::utf16_to_utf8_growth>(dst, cap, t);
}

size_t ky_utf16be_to_utf8(uint8_t *dst, size_t cap, const uint8_t *src, size_t len)
{
    ky::utf16_transcoder<true> t{src, src + len};
    return ky::run_bounded<ky::utf8_encoding, ky::utf16_to_utf8_growth>(dst, cap, t);
}

}  // extern "C"
