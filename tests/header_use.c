/* Compiled as C99 with -Wall -Wextra -pedantic -Werror: the header must
 * compile cleanly and its inline definitions must work from C. */
#include "kytext.h"

int main(void)
{
    static const uint8_t utf8[] = {0x61, 0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80, 0};
    static const uint8_t le[] = {0x3D, 0xD8, 0x00, 0xDE, 0, 0};
    static const uint8_t be[] = {0xD8, 0x3D, 0xDE, 0x00, 0, 0};
    uint32_t cp = 0;
    ky_decoder readers[] = {ky_utf16le_read, ky_utf16be_read};
    const uint8_t *texts[] = {le, be};
    int i;
    if (ky_utf8_read(utf8 + 1, &cp) != utf8 + 3 || cp != 0xE9)
        return 1;
    if (ky_strlen(utf8, ky_utf8_read) != 3)
        return 2;
    for (i = 0; i < 2; i++)
        if (readers[i](texts[i], &cp) != texts[i] + 4 || cp != 0x1F600)
            return 3;
    {
        /* The host's order: the one of the two the host reads a 1 from. */
        const uint16_t one = 1;
        const uint8_t *he = *(const uint8_t *)&one == 1 ? le : be;
        if (ky_utf16he_read(he, &cp) != he + 4 || cp != 0x1F600)
            return 4;
    }
    if (ky_utf8_validread(utf8, sizeof utf8) != 1)
        return 5;
    /* The direct interface from C: a measured, then bounded, output. */
    {
        uint8_t upper[16];
        size_t n = ky_utf8_upper(NULL, 0, utf8, sizeof utf8 - 1);
        if (n != 7 || ky_utf8_upper(upper, sizeof upper, utf8, sizeof utf8 - 1) != n || upper[n] != 0)
            return 6;
        if (ky_utf8_valid(utf8, sizeof utf8 - 1) != sizeof utf8 - 1
            || KYTEXT_VERSION_MAJOR * 10000 + KYTEXT_VERSION_MINOR * 100 + KYTEXT_VERSION_PATCH < 300)
            return 7;
        /* The running library's versions, from C. */
        if (ky_version()[0] != '0' + KYTEXT_VERSION_MAJOR || ky_unicode_version()[0] != '1')
            return 8;
    }
    return 0;
}
