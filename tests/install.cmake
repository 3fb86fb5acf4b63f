# Installs the library into a scratch prefix and builds a small consumer against it, once
# through find_package(vyr3a) and once through pkg-config. Sanitized libraries need their
# runtime loaded first, which a plain consumer does not do, so only plain builds run it.
if(NOT VYR3A_SANITIZE AND NOT VYR3A_TSAN)
  add_test(NAME Install.ConsumerBuilds
    COMMAND ${CMAKE_COMMAND}
      -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
      -DBUILD_DIR=${PROJECT_BINARY_DIR}
      -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/install_check
      -P ${CMAKE_CURRENT_SOURCE_DIR}/install/check.cmake)
endif()
