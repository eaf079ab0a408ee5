# A Debian package of what cmake --install installs (the library, its
# header, the pkg-config file and the CMake package): configure with
# -DCMAKE_INSTALL_PREFIX=/usr so that the library lands in Debian's
# multiarch directory, build, then run cpack -G DEB in the build directory.
set(CPACK_PACKAGE_NAME kytext)
set(CPACK_PACKAGE_VENDOR "kytext")
set(CPACK_PACKAGE_CONTACT "kytext developers <kytext@invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Unicode text library for C and C++ and SQLite extension (Unicode ${KYTEXT_UNICODE_VERSION} data)")
set(CPACK_PACKAGE_DESCRIPTION
  "UTF-8 and UTF-16 decoding, validation and conversion, full case mapping, collation by Unicode
weights and case-insensitive search, in one shared library libkysqlite3.so that C programs
link and that SQLite loads as an extension (upper, lower, unaccent, LIKE, the collations
VE1200 and VE1200_NOCASE). Includes the header, a pkg-config file and a CMake package.")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
# The dependency on the C library is read from the binary; the shlibs file
# and the ldconfig trigger come with the shared library.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS sqlite3)
set(CPACK_STRIP_FILES ON)
include(CPack)
