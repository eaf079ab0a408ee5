// Compiled as C++11 with -Wall -Wextra -pedantic -Werror.
#include "kytext.h"

int main()
{
    const uint8_t text[] = {0xE2, 0x82, 0xAC, 0};
    uint32_t cps[2] = {0, 0};
    ky_readstr(text, cps, ky_utf8_read);
    uint8_t out[8] = {};
    ky_writestr(cps, out, ky_utf16be_write);
    return cps[0] == 0x20AC && out[0] == 0x20 && out[1] == 0xAC && ky_strbytelen(text, ky_utf8_read) == 3
               ? 0
               : 1;
}
