/*
 * Computes a SHA-256 digest in one call over bytes already in memory. sha256_hex starts from a
 * fixed state, runs compress over the whole 64-byte blocks where they lie, then over one or two
 * padded blocks built in a local buffer, and prints the state as hex. The eight-word state is the
 * only link between blocks, so they must be fed in message order.
 */
#include "sha256.hpp"

#include <array>
#include <cstdint>

namespace tablegen {

namespace {

// The first 32 bits of the fractional parts of the cube roots of the first
// 64 primes (FIPS 180-4, 4.2.2).
constexpr std::array<uint32_t, 64> round_constants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// n must stay within 1 to 31: at 0 the left shift would be by 32, which is undefined for a 32-bit
// value.
constexpr uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void compress(std::array<uint32_t, 8> &state, const uint8_t *block)
{
    std::array<uint32_t, 64> w{};
    // Words are assembled byte by byte, high byte first, so the result depends on neither the
    // host's byte order nor the block's alignment.
    for (int t = 0; t < 16; t++)
        w[t] = uint32_t(block[4 * t]) << 24 | uint32_t(block[4 * t + 1]) << 16 | uint32_t(block[4 * t + 2]) << 8 |
               uint32_t(block[4 * t + 3]);
    for (int t = 16; t < 64; t++) {
        uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    // The bindings name a copy, so state keeps its incoming value for the addition after the
    // rounds.
    auto [a, b, c, d, e, f, g, h] = state;
    for (int t = 0; t < 64; t++) {
        uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + round_constants[t] + w[t];
        uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    const std::array<uint32_t, 8> add = {a, b, c, d, e, f, g, h};
    for (int i = 0; i < 8; i++)
        state[i] += add[i];
}

}  // namespace

std::string sha256_hex(std::string_view bytes)
{
    // FIPS 180-4, 5.3.3: the square roots of the first eight primes.
    std::array<uint32_t, 8> state = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.data());
    size_t whole = bytes.size() / 64 * 64;
    for (size_t i = 0; i < whole; i += 64)
        compress(state, data + i);

    // The tail, a 1 bit, zeros, and the message length in bits: one block,
    // or two when fewer than nine bytes remain after the tail.
    std::array<uint8_t, 128> last{};
    size_t tail = bytes.size() - whole;
    for (size_t i = 0; i < tail; i++)
        last[i] = data[whole + i];
    last[tail] = 0x80;
    // A tail of 55 bytes gives 55 + 9 = 64 and fits one block; a tail of 56 gives 65 and needs the
    // second.
    size_t blocks = tail + 9 <= 64 ? 1 : 2;
    uint64_t bits = uint64_t(bytes.size()) * 8;
    // The length is written backwards from the end of the last block used, which makes it
    // big-endian.
    for (int i = 0; i < 8; i++)
        last[blocks * 64 - 1 - i] = uint8_t(bits >> (8 * i));
    for (size_t i = 0; i < blocks; i++)
        compress(state, last.data() + 64 * i);

    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    // Taking the high nibble first and printing all eight keeps leading zeros, so the length is
    // always 64.
    for (uint32_t word : state)
        for (int shift = 28; shift >= 0; shift -= 4)
            out += digits[(word >> shift) & 0xF];
    return out;
}

}  // namespace tablegen
