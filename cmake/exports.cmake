# What the shared library exports: exactly the names of
# tests/public_symbols.txt, by each platform's own means, and on ELF no
# undefined symbol and no needless dependency. Every linker option is tested
# before it is used.
include(CheckLinkerFlag)

set(kytext_symbols_file ${PROJECT_SOURCE_DIR}/tests/public_symbols.txt)
file(STRINGS ${kytext_symbols_file} kytext_public_symbols REGEX "^[A-Za-z_]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kytext_symbols_file})

if(WIN32)
  # KY_API is __declspec(dllexport) there: once one symbol is marked so, the
  # linker exports the marked ones alone. The C driver links libgcc
  # statically, so that the DLL imports the system's DLLs only.
  check_linker_flag(C "-static-libgcc" KYTEXT_LINKER_STATIC_LIBGCC)
  if(KYTEXT_LINKER_STATIC_LIBGCC)
    target_link_options(kysqlite3 PRIVATE -static-libgcc)
  endif()
elseif(APPLE)
  # Mach-O's export list names C symbols with their underscore.
  list(TRANSFORM kytext_public_symbols PREPEND "_" OUTPUT_VARIABLE kytext_macho_symbols)
  list(JOIN kytext_macho_symbols "\n" kytext_macho_list)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/kysqlite3.exported "${kytext_macho_list}\n")
  check_linker_flag(C "LINKER:-exported_symbols_list,${CMAKE_CURRENT_BINARY_DIR}/kysqlite3.exported"
    KYTEXT_LINKER_EXPORTED_LIST)
  if(KYTEXT_LINKER_EXPORTED_LIST)
    target_link_options(kysqlite3 PRIVATE "LINKER:-exported_symbols_list,${CMAKE_CURRENT_BINARY_DIR}/kysqlite3.exported")
  endif()
else()
  # A version script with no version name: the list alone, the symbols
  # unversioned as before.
  list(JOIN kytext_public_symbols ";\n    " kytext_script_list)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/kysqlite3.map
    "/* Made by cmake/exports.cmake from tests/public_symbols.txt. */\n{\n  global:\n    ${kytext_script_list};\n  local:\n    *;\n};\n")
  check_linker_flag(C "LINKER:--version-script=${CMAKE_CURRENT_BINARY_DIR}/kysqlite3.map" KYTEXT_LINKER_VERSION_SCRIPT)
  if(KYTEXT_LINKER_VERSION_SCRIPT)
    target_link_options(kysqlite3 PRIVATE "LINKER:--version-script=${CMAKE_CURRENT_BINARY_DIR}/kysqlite3.map")
    set_property(TARGET kysqlite3 APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/kysqlite3.map)
  endif()
  if(NOT KYTEXT_SANITIZED)
    check_linker_flag(C "LINKER:-z,defs" KYTEXT_LINKER_Z_DEFS)
    check_linker_flag(C "LINKER:--as-needed" KYTEXT_LINKER_AS_NEEDED)
    if(KYTEXT_LINKER_Z_DEFS)
      target_link_options(kysqlite3 PRIVATE "LINKER:-z,defs")
    endif()
    if(KYTEXT_LINKER_AS_NEEDED)
      target_link_options(kysqlite3 PRIVATE "LINKER:--as-needed")
    endif()
  endif()
endif()
