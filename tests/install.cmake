# Installs the library and the tools into a scratch prefix, moves the prefix elsewhere and
# uses it from there as an integrator would: each installed tool runs, a small consumer and a
# strict-warnings consumer that takes the address of every exported name build and run
# through find_package(vyr3a) and through pkg-config, the example builds and runs both ways
# (and through the installed recorder, leaving a capture the installed replay reproduces),
# and the version agrees across vyr3a/version.h, the CMake package, pkg-config and the SONAME.
# Sanitized libraries need their runtime loaded first, which a plain consumer does not do, so
# only plain builds run it.
if(NOT VYR3A_SANITIZE AND NOT VYR3A_TSAN)
  set(VYR3A_INSTALLED_TOOLS "")
  foreach(tool vyr3a-sim vyr3a-replay vyr3a-dbg vyr3a-compare)
    if(TARGET ${tool})
      list(APPEND VYR3A_INSTALLED_TOOLS ${tool})
    endif()
  endforeach()
  string(REPLACE ";" "," VYR3A_INSTALLED_TOOLS "${VYR3A_INSTALLED_TOOLS}")
  add_test(NAME Install.ConsumerBuilds
    COMMAND ${CMAKE_COMMAND}
      -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
      -DBUILD_DIR=${PROJECT_BINARY_DIR}
      -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/install_check
      -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
      -DBINDIR=${CMAKE_INSTALL_BINDIR}
      -DINCLUDEDIR=${CMAKE_INSTALL_INCLUDEDIR}
      -DTOOLS=${VYR3A_INSTALLED_TOOLS}
      -DNM=${CMAKE_NM}
      -DREADELF=${CMAKE_READELF}
      -DVERSION=${PROJECT_VERSION}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/install/check.cmake)
endif()

# Android.bp has no CMake: its genrule writes vyr3a/version.h with scripts/version-header,
# which must give the bytes configure_file gives here.
add_test(NAME Install.VersionHeaderWithoutCMake
  COMMAND bash -c "bash \"$0\" \"$1\" \"$2\" | cmp - \"$3\""
    ${PROJECT_SOURCE_DIR}/scripts/version-header ${PROJECT_SOURCE_DIR}/CMakeLists.txt
    ${PROJECT_SOURCE_DIR}/cmake/version.h.in ${VYR3A_GENERATED_INCLUDE}/vyr3a/version.h)
