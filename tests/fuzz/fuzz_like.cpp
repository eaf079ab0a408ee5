// ky_sqlite3_like against the reference matcher over case-folded arrays,
// and in UTF-8 the matcher through its block skip too, as the SQL function
// runs it.
#include <memory>

#include "fuzz_input.hpp"
#include "like/match.hpp"
#include "like/pattern.hpp"
#include "like_model.hpp"
#include "mappings/mapped_reader.hpp"
#include "sqlite/like.hpp"

namespace {

// Zero-terminated UTF-8 read by the library's decoder, declared so.
struct terminated_utf8_decoding {
    static constexpr bool terminated_utf8 = true;
    const uint8_t *operator()(const uint8_t *p, const uint8_t *, uint32_t *cp) const { return ky_utf8_read(p, cp); }
};

int like_through_skip(const kytest::heap_text &text, const kytest::heap_text &pattern, uint32_t escape)
{
    terminated_utf8_decoding d;
    ky::like::compiled measured = ky::like::compile(pattern.data(), escape, d, nullptr, 0);
    if (measured.status == ky::like::compile_status::never_matches)
        return 0;
    auto room = std::make_unique<ky::like::room_unit[]>(measured.bytes / sizeof(ky::like::room_unit));
    ky::like::compiled c =
        ky::like::compile(pattern.data(), escape, d, reinterpret_cast<std::byte *>(room.get()), measured.bytes);
    ky::fold_reader<terminated_utf8_decoding> reader(text.data(), text.end() - 1, d);
    return ky::like::matches(c.pattern, reader);
}

}  // namespace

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
    const int expected = kytest::reference_like(pcps, tcps, char32_t(escape));
    fuzz::check(ky_sqlite3_like(t.data(), p.data(), escape, c.read, c.read, std::malloc, std::free) == expected,
                "LIKE agrees with the reference matcher");
    if (c.unit == 1)
        fuzz::check(like_through_skip(t, p, escape) == expected, "LIKE through the block skip agrees too");
    return 0;
}
