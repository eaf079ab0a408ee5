// LIKE over full case folds.
#pragma once

#include "kytext.h"

extern "C" {

// 1 when the pattern matches the whole text, else 0. Both are zero-
// terminated and read through full case folding; '%', '_' and the escape
// codepoint (0: none) are recognised on the pattern as written. A pattern
// whose compiled form does not fit on the stack takes one block from
// allocate, given back to release; -1 when allocate gives none.
int ky_sqlite3_like(const uint8_t *text, const uint8_t *pattern, uint32_t escape, ky_decoder text_read,
                    ky_decoder pattern_read, void *(*allocate)(size_t), void (*release)(void *));
}
