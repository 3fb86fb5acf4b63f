# The public headers on targets other than the build's: a 32-bit one stops at one error saying
# the records need a 64-bit target, before any layout check; a 64-bit one compiles. Needs
# clang (any host: it compiles for each target without its libraries).
find_program(VYR3A_CLANGXX NAMES clang++ clang++-14)
if(VYR3A_CLANGXX)
  add_test(NAME Headers.OneErrorOn32BitTargets
    COMMAND ${CMAKE_COMMAND} -DCLANGXX=${VYR3A_CLANGXX} "-DINCLUDES=${VYR3A_PUBLIC_INCLUDES}"
      -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/header_targets
      -P ${CMAKE_CURRENT_SOURCE_DIR}/headers/check_targets.cmake)
endif()
