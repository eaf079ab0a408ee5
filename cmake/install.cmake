# Installing: the library, its header, a pkg-config file and a CMake
# package that gives the imported target kytext::kytext.
include(CMakePackageConfigHelpers)

install(TARGETS kysqlite3 EXPORT kytextTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES include/kytext.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(kytext_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/kytext)
install(EXPORT kytextTargets NAMESPACE kytext:: DESTINATION ${kytext_cmake_dir})
configure_package_config_file(cmake/kytextConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/kytextConfig.cmake
  INSTALL_DESTINATION ${kytext_cmake_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/kytextConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/kytextConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/kytextConfigVersion.cmake
  DESTINATION ${kytext_cmake_dir})

# Relocatable: the prefix is found from where the .pc file lies.
file(RELATIVE_PATH kytext_pc_to_prefix "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" kytext_pc_to_prefix "${kytext_pc_to_prefix}")
configure_file(cmake/kytext.pc.in ${CMAKE_CURRENT_BINARY_DIR}/kytext.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/kytext.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
include(cmake/package.cmake)
