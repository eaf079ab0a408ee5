// The UTF-8 validator's forms, for the tests to reach each: ky_utf8_valid
// takes the AVX2 one where the processor has AVX2.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ky {

size_t utf8_valid_words(const uint8_t *src, size_t len);
// Only where cpu_has_avx2().
size_t utf8_valid_avx2(const uint8_t *src, size_t len);

}  // namespace ky
