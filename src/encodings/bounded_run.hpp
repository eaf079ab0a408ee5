// Running a text loop into a caller's (dst, cap), fast: while the most that
// the rest of a stretch of text can give fits in the room left, the loop
// writes without checking room (plain_output); only the stretch where room
// runs short goes through the checks of bounded_output, and a cap of 0
// only measures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bounded_output.hpp"
#include "plain_output.hpp"

namespace ky {

// A producer holds its input's position pos (a byte pointer) and end, and
// run(stop, out) gives out everything that the characters beginning below
// stop give, moving pos past them. Growth bounds the bytes of output per
// byte of input, for every character. A character that begins below stop
// ends at most four bytes past it, and blocks of characters that a loop
// handles at once lie below stop.
// Inlined into each caller, with the producer a local of its own, so
// that a short text costs one call less and its position stays in a
// register.
template <class Encoding, size_t Growth, class Producer>
[[gnu::always_inline]] inline size_t run_bounded(uint8_t *dst, size_t cap, Producer producer)
{
    constexpr size_t slack = 64;
    static_assert(Growth * 4 <= slack, "the character that begins last below a stop fits in the slack");
    if (cap == 0) {
        measured_output<Encoding> m;
        producer.run(producer.end, m);
        return m.length;
    }
    uint8_t *out = dst;
    // Room for the most the whole text can give, and the terminator: one
    // run, no checks (the common case of a generous buffer).
    if (size_t(producer.end - producer.pos) < cap / Growth) {
        plain_output<Encoding> plain{out};
        producer.run(producer.end, plain);
        std::memset(plain.out, 0, Encoding::unit_bytes);
        return size_t(plain.out - dst);
    }
    while (producer.pos < producer.end) {
        const size_t room = size_t(dst + cap - out);
        if (room < slack + Growth * 64)
            break;
        const size_t span = (room - slack) / Growth;
        const size_t left = size_t(producer.end - producer.pos);
        plain_output<Encoding> plain{out};
        producer.run(left <= span ? producer.end : producer.pos + span, plain);
        out = plain.out;
    }
    bounded_output<Encoding> rest(out, size_t(dst + cap - out));
    if (producer.pos < producer.end)
        producer.run(producer.end, rest);
    rest.finish();
    return size_t(out - dst) + rest.length;
}

}  // namespace ky
