/*
 * Prints a mapped text's length and a case-insensitive comparison, called from plain C.
 */
#include <stdio.h>

#include <kytext.h>

int main(void)
{
    /* The literal is split because a hex escape would take the following "e" as another digit. */
    const uint8_t *text = (const uint8_t *)"Stra\xC3\x9F""e";
    printf("%d %d\n", (int)ky_strtransformlen(text, ky_utf8_read, ky_toupper, ky_utf8_read),
           ky_strcasecoll(text, (const uint8_t *)"STRASSE", ky_utf8_read, ky_utf8_read));
    return 0;
}
