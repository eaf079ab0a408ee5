// ky_sqlite3_like against the reference matcher over case-folded arrays.
#include "fuzz_input.hpp"
#include "like_model.hpp"
#include "sqlite/like.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::input in{data, size};
    const kytest::codec &c = in.codec();
    uint8_t escape_choice = in.byte();
    kytest::bytes pattern = in.piece(), text = in.piece();
    kytest::heap_text p(fuzz::terminated(pattern, c)), t(fuzz::terminated(text, c));
    std::u32string pcps = kytest::decode_all(p.data(), c.read), tcps = kytest::decode_all(t.data(), c.read);
    uint32_t escape = escape_choice % 3 == 0 ? 0 : escape_choice % 3 == 1 ? '!' : (pcps.empty() ? 0 : uint32_t(pcps[0]));
    // The reference's work grows with pattern times text; patterns are
    // long enough for segments of several words of bits.
    if (pcps.size() > 200 || tcps.size() > 256)
        return 0;
    fuzz::check(ky_sqlite3_like(t.data(), p.data(), escape, c.read, c.read, std::malloc, std::free) ==
                    kytest::reference_like(pcps, tcps, char32_t(escape)),
                "LIKE agrees with the reference matcher");
    return 0;
}
