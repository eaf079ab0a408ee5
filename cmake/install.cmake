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

# The .pc names its folders literally, as the prefix is when installing
# (cmake --install --prefix may name another than the configured one), so
# that pkg-config prints /usr/include, and a copy of the .pc elsewhere still
# points at the library it was installed with.
set(kytext_libdir @kytext_libdir@)
set(kytext_includedir @kytext_includedir@)
configure_file(cmake/kytext.pc.in ${CMAKE_CURRENT_BINARY_DIR}/kytext.pc.in @ONLY)
install(CODE "
  set(kytext_libdir \"${CMAKE_INSTALL_LIBDIR}\")
  set(kytext_includedir \"${CMAKE_INSTALL_INCLUDEDIR}\")
  foreach(dir kytext_libdir kytext_includedir)
    if(NOT IS_ABSOLUTE \"\${\${dir}}\")
      set(\${dir} \"\${CMAKE_INSTALL_PREFIX}/\${\${dir}}\")
    endif()
  endforeach()
  configure_file(\"${CMAKE_CURRENT_BINARY_DIR}/kytext.pc.in\" \"${CMAKE_CURRENT_BINARY_DIR}/kytext.pc\" @ONLY)
  file(INSTALL DESTINATION \"\${kytext_libdir}/pkgconfig\" TYPE FILE
    FILES \"${CMAKE_CURRENT_BINARY_DIR}/kytext.pc\")
")
