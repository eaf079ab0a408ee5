// SHA-256 (FIPS 180-4), so that the generator reads only the data files
// whose digests are committed beside the fetch script.
#pragma once

#include <string>
#include <string_view>

namespace tablegen {

// The digest of the bytes as 64 lowercase hexadecimal digits, the form
// sha256sum prints.
std::string sha256_hex(std::string_view bytes);

}  // namespace tablegen
