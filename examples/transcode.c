/* Converts a UTF-8 text to UTF-16LE and back, and prints its lengths. */
#include <stdio.h>
#include <string.h>

#include "kytext.h"

/* Checks the whole text first, because the later kytext calls are given no length and rely on the
   terminator. The codepoint array serves to measure the UTF-16 size, while the conversions run
   from buffer to buffer. Exits with 0 only if the bytes come back unchanged. */
int main(int argc, char **argv)
{
    const char *text = argc > 1 ? argv[1] : "Grüße, Ελλάδα, 😀!";
    const uint8_t *utf8 = (const uint8_t *)text;
    size_t bytes = strlen(text);

    /* Untrusted input is validated before it is walked. */
    for (size_t i = 0; i < bytes;) {
        int32_t n = ky_utf8_validread(utf8 + i, bytes - i);
        /* A zero must end the loop, since i would no longer advance. */
        if (n == 0) {
            fprintf(stderr, "ill-formed UTF-8 at byte %zu\n", i);
            return 1;
        }
        i += (size_t)n;
    }

    int32_t count = ky_strlen(utf8, ky_utf8_read);
    uint32_t cps[256];
    /* This one limit covers all three buffers: 255 codepoints and a terminator fill cps, and take
       at most 255 * 4 + 2 = 1022 bytes in utf16 and 255 * 4 + 1 = 1021 in back. */
    if (count >= 256) {
        fprintf(stderr, "text too long for this example\n");
        return 1;
    }
    ky_readstr(utf8, cps, ky_utf8_read);

    uint8_t utf16[1024], back[1024];
    int32_t utf16_bytes = ky_bytelen(cps, ky_utf16le_write);
    ky_transformstr(utf8, utf16, ky_utf8_read, ky_utf16le_write);
    ky_transformstr(utf16, back, ky_utf16le_read, ky_utf8_write);

    printf("text:              %s\n", text);
    printf("codepoints:        %d\n", (int)count);
    printf("UTF-8 bytes:       %d\n", (int)ky_strbytelen(utf8, ky_utf8_read));
    printf("UTF-16 bytes:      %d\n", (int)utf16_bytes);
    printf("UTF-16 codepoints: %d\n", (int)ky_strlen(utf16, ky_utf16le_read));
    printf("round trip:        %s\n", strcmp((const char *)back, text) == 0 ? "same bytes" : "DIFFERENT");
    return strcmp((const char *)back, text) == 0 ? 0 : 1;
}
