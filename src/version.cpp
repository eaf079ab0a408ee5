// The versions of the running library, spelled from the header's macros:
// the header is their one definition, and the build reads it from there.
#include "kytext.h"

#define KY_SPELL(x) #x
#define KY_SPELL_NUMBER(x) KY_SPELL(x)

namespace {

constexpr char version[] = KY_SPELL_NUMBER(KYTEXT_VERSION_MAJOR) "." KY_SPELL_NUMBER(
    KYTEXT_VERSION_MINOR) "." KY_SPELL_NUMBER(KYTEXT_VERSION_PATCH);

}  // namespace

extern "C" const char *ky_version(void) { return version; }

extern "C" const char *ky_unicode_version(void) { return KYTEXT_UNICODE_VERSION; }
