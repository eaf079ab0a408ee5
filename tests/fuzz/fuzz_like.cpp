// ky_sqlite3_like against the reference matcher over case-folded arrays,
// and in UTF-8 the matcher through its block skip too, reading the bytes
// as the SQL function does (maximal subparts), against the reference over
// that reading.
#include <memory>

#include "fuzz_input.hpp"
#include "like/match.hpp"
#include "like/pattern.hpp"
#include "like_model.hpp"
#include "mappings/mapped_reader.hpp"
#include "sql_model.hpp"
#include "sqlite/encodings.hpp"
#include "sqlite/like.hpp"

namespace {

using value_utf8 = ky::sqlite::value_decoding<ky::sqlite::utf8>;

int like_through_skip(const kytest::heap_text &text, const kytest::heap_text &pattern, uint32_t escape)
{
    // Each value ends at its terminator, as the host's values do.
    const value_utf8 d{pattern.end() - 1}, td{text.end() - 1};
    ky::like::compiled measured = ky::like::compile(pattern.data(), escape, d, nullptr, 0);
    if (measured.status == ky::like::compile_status::never_matches)
        return 0;
    auto room = std::make_unique<ky::like::room_unit[]>(measured.bytes / sizeof(ky::like::room_unit));
    ky::like::compiled c =
        ky::like::compile(pattern.data(), escape, d, reinterpret_cast<std::byte *>(room.get()), measured.bytes);
    ky::fold_reader<value_utf8> reader(text.data(), text.end() - 1, td);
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
    if (c.unit == 1) {
        std::u32string sp = kytest::decode_all(p.data(), kytest::subpart_utf8_read),
                       st = kytest::decode_all(t.data(), kytest::subpart_utf8_read);
        uint32_t e = escape_choice % 3 == 2 ? (sp.empty() ? 0 : uint32_t(sp[0])) : escape;
        fuzz::check(like_through_skip(t, p, e) == kytest::reference_like(sp, st, char32_t(e)),
                    "LIKE through the block skip agrees with the reference over maximal subparts");
    }
    return 0;
}
