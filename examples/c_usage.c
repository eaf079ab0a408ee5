/* kytext from C, the direct interface: validate untrusted input, convert
 * UTF-8 to UTF-16, upper-case a text into a buffer sized by measuring,
 * sort with the collation (and by sort keys), search ignoring case. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <kytext.h>

struct text {
    const uint8_t *bytes;
    size_t len;
};

/* Ignoring case, with ties broken by the exact collation. */
static int by_collation(const void *a, const void *b)
{
    const struct text *x = a, *y = b;
    int order = ky_utf8_casecoll(x->bytes, x->len, y->bytes, y->len);
    return order != 0 ? order : ky_utf8_coll(x->bytes, x->len, y->bytes, y->len);
}

int main(void)
{
    const uint8_t good[] = "Gr\303\274\303\237e aus K\303\266ln";   /* "Grüße aus Köln" */
    const uint8_t bad[] = {'a', 0xE2, 0x82, 'b'};                   /* a cut sequence */
    const char *words[] = {"Zebra", "\xC3\xA4pfel", "Apfel", "apfel", "Stra\303\237e", "STRASSE", "ab", "a b"};
    struct text sorted[8];
    const size_t n = sizeof words / sizeof words[0];
    const uint8_t *line = (const uint8_t *)"Die Stra\303\237e ist lang";
    const size_t good_len = sizeof good - 1;
    uint8_t utf16[64];
    uint8_t *upper;
    size_t i, upper_len, utf16_len;
    uint8_t key_a[32], key_b[32];
    size_t key_a_len, key_b_len;

    /* The library that runs, which may be newer than the header built with. */
    printf("kytext %s, Unicode %s\n", ky_version(), ky_unicode_version());

    /* The well-formed prefix: all of a good text, up to the cut in a bad one. */
    printf("valid: %d %d (bad from byte %d)\n", ky_utf8_valid(good, good_len) == good_len,
           ky_utf8_valid(bad, sizeof bad) == sizeof bad, (int)ky_utf8_valid(bad, sizeof bad));

    utf16_len = ky_utf8_to_utf16le(utf16, sizeof utf16, good, good_len);
    printf("UTF-8 bytes: %d, UTF-16 bytes: %d\n", (int)good_len, (int)utf16_len);

    /* Measure (a null output of capacity 0), allocate, write. */
    upper_len = ky_utf8_upper(NULL, 0, good, good_len);
    upper = malloc(upper_len + 1);
    if (upper == NULL)
        return 1;
    ky_utf8_upper(upper, upper_len + 1, good, good_len);
    printf("upper: %s (%d bytes)\n", (const char *)upper, (int)upper_len);
    free(upper);

    /* Too small a buffer gets whole characters only, and a terminator when
     * room for it remains: in 3 bytes, "GR", as the two bytes of "Ü" do
     * not fit, and then the 0. The return value says what was needed. */
    {
        uint8_t small[3];
        size_t full = ky_utf8_upper(small, sizeof small, good, good_len);
        printf("in 3 bytes: %s (of %d)\n", (const char *)small, (int)full);
    }

    for (i = 0; i < n; i++) {
        sorted[i].bytes = (const uint8_t *)words[i];
        sorted[i].len = strlen(words[i]);
    }
    qsort(sorted, n, sizeof sorted[0], by_collation);
    printf("sorted:");
    for (i = 0; i < n; i++)
        printf(" [%s]", (const char *)sorted[i].bytes);
    printf("\n");

    /* Sort keys compare with memcmp as the texts compare. */
    key_a_len = ky_utf8_casesortkey(key_a, sizeof key_a, (const uint8_t *)"Stra\303\237e", 7);
    key_b_len = ky_utf8_casesortkey(key_b, sizeof key_b, (const uint8_t *)"STRASSE", 7);
    printf("keys equal: %d\n", key_a_len == key_b_len && memcmp(key_a, key_b, key_a_len) == 0);

    printf("found at byte %d\n", (int)ky_utf8_casefind(line, strlen((const char *)line), (const uint8_t *)"STRASSE", 7));
    return 0;
}
