// The table generator's SHA-256, on the standard's examples and on lengths
// either side of each padding boundary (digests from coreutils' sha256sum).
#include <gtest/gtest.h>

#include <string>

#include "sha256.hpp"

namespace {

// One message and its expected digest in lower-case hex; what names the padding case and is
// printed when the check fails.
struct digest_case {
    const char *what;
    std::string message;
    const char *digest;
};

// Padding adds at least 9 bytes, a 0x80 and the 8-byte length, to fill blocks of 64. So 55 bytes
// fit one block exactly (55 + 9 = 64) and 56 need a second; 119 fit two (119 + 9 = 128) and 120
// need a third.
TEST(Sha256, KnownDigests)
{
    // Round brackets choose the constructor of a count and a character; braces would make a list
    // of characters, which 1000000 does not fit. The shorter runs of 'a' are cut from this string.
    const std::string a(1000000, 'a');
    const digest_case cases[] = {
        {"empty message", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"one block (FIPS 180-4 example)", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"56 bytes: the length spills into a second block",
         "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"112 bytes: two whole blocks of message, a third for the length",
         "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {"55 bytes: the last length that fits one block", a.substr(0, 55),
         "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {"56 bytes of 'a'", a.substr(0, 56), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {"63 bytes", a.substr(0, 63), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {"64 bytes: one whole block, padding alone in the next", a.substr(0, 64),
         "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {"65 bytes", a.substr(0, 65), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
        {"119 bytes", a.substr(0, 119), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
        {"120 bytes", a.substr(0, 120), "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
        {"128 bytes", a.substr(0, 128), "6836cf13bac400e9105071cd6af47084dfacad4e5e302c94bfed24e013afb73e"},
        {"a million 'a' (FIPS 180-4 example)", a, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // EXPECT lets the loop go on after a mismatch, so one run shows every length that fails.
    for (const digest_case &c : cases)
        EXPECT_EQ(tablegen::sha256_hex(c.message), c.digest) << c.what;
}

}  // namespace
