/* kytext from C: validate untrusted input, convert UTF-8 to UTF-16,
 * upper-case a text, sort with the collation, search ignoring case. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <kytext.h>

/* Untrusted bytes are validated before anything walks them. */
static int valid_utf8(const uint8_t *text, size_t bytes)
{
    size_t i = 0;
    while (i < bytes) {
        int32_t n = ky_utf8_validread(text + i, bytes - i);
        if (n == 0)
            return 0;
        i += (size_t)n;
    }
    return 1;
}

/* The upper case of a UTF-8 text, in a buffer sized exactly; free() it. */
static uint8_t *upper_utf8(const uint8_t *text)
{
    int32_t count = ky_strtransformlen(text, ky_utf8_read, ky_toupper, ky_utf8_read);
    uint32_t *cps = malloc(((size_t)count + 1) * sizeof *cps);
    uint32_t *out = cps;
    const uint8_t *p = text;
    uint8_t *result;
    if (cps == NULL)
        return NULL;
    for (;;) {
        uint32_t cp;
        const uint8_t *upper;
        p = ky_utf8_read(p, &cp);
        if (cp == 0)
            break;
        upper = ky_toupper(cp);
        if (upper == NULL) {
            *out++ = cp;
            continue;
        }
        for (;;) { /* the replacement is a UTF-8 string of 1 to 3 codepoints */
            uint32_t r;
            upper = ky_utf8_read(upper, &r);
            if (r == 0)
                break;
            *out++ = r;
        }
    }
    *out = 0;
    result = malloc((size_t)ky_bytelen(cps, ky_utf8_write) + 1);
    if (result != NULL)
        ky_writestr(cps, result, ky_utf8_write);
    free(cps);
    return result;
}

/* Ignoring case, with ties broken by the exact collation. */
static int by_collation(const void *a, const void *b)
{
    const uint8_t *x = *(const uint8_t *const *)a, *y = *(const uint8_t *const *)b;
    int order = ky_strcasecoll(x, y, ky_utf8_read, ky_utf8_read);
    return order != 0 ? order : ky_strcoll(x, y, ky_utf8_read, ky_utf8_read);
}

int main(void)
{
    const uint8_t good[] = "Gr\303\274\303\237e aus K\303\266ln";   /* "Grüße aus Köln" */
    const uint8_t bad[] = {'a', 0xE2, 0x82, 'b'};                   /* a cut sequence */
    uint8_t utf16[64];
    uint8_t *upper;
    const char *words[] = {"Zebra", "\xC3\xA4pfel", "Apfel", "apfel", "Stra\303\237e", "STRASSE", "ab", "a b"};
    size_t i, n = sizeof words / sizeof words[0];
    const uint8_t *line = (const uint8_t *)"Die Stra\303\237e ist lang";
    const uint8_t *hit;

    printf("valid: %d %d\n", valid_utf8(good, sizeof good - 1), valid_utf8(bad, sizeof bad));

    ky_transformstr(good, utf16, ky_utf8_read, ky_utf16le_write);
    printf("codepoints: %d, UTF-8 bytes: %d, UTF-16 bytes: %d\n", (int)ky_strlen(good, ky_utf8_read),
           (int)ky_strbytelen(good, ky_utf8_read), (int)ky_strbytelen(utf16, ky_utf16le_read));

    upper = upper_utf8(good);
    printf("upper: %s\n", upper ? (const char *)upper : "(out of memory)");
    free(upper);

    qsort(words, n, sizeof words[0], by_collation);
    printf("sorted:");
    for (i = 0; i < n; i++)
        printf(" [%s]", words[i]);
    printf("\n");

    hit = ky_strcasestr(line, (const uint8_t *)"STRASSE", ky_utf8_read, ky_utf8_read);
    printf("found at byte %d\n", hit ? (int)(hit - line) : -1);
    return 0;
}
