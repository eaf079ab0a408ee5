// Normalization of UTF-16 texts, for the SQL functions on UTF-16 databases:
// the rules of ky_utf8_normalize and ky_utf8_is_normalized, with byte
// lengths and a two-byte terminator. Internal, not exported.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ky {

size_t utf16le_normalize(uint8_t *dst, size_t cap, const uint8_t *src, size_t len, int form);
size_t utf16be_normalize(uint8_t *dst, size_t cap, const uint8_t *src, size_t len, int form);
int utf16le_is_normalized(const uint8_t *src, size_t len, int form);
int utf16be_is_normalized(const uint8_t *src, size_t len, int form);

}  // namespace ky
