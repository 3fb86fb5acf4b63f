# The documents' own checks: what they state about the tree and the recorded runs is true.

# Both source maps (README, CONTRIBUTING) name existing directories and every top-level one.
add_test(NAME Docs.SourceMaps
  COMMAND ${CMAKE_COMMAND} -DSRC=${PROJECT_SOURCE_DIR} -P ${CMAKE_CURRENT_SOURCE_DIR}/docs/source_maps.cmake)

# bench/README.md's tables are what scripts/bench-page makes from bench/RESULTS.md.
add_test(NAME Docs.BenchPage COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/bench-page --check)

# CONTRIBUTING's kernel coverage table is what platform/kernels.cpp fills per instruction set.
add_test(NAME Docs.KernelCoverage
  COMMAND ${CMAKE_COMMAND} -DSRC=${PROJECT_SOURCE_DIR} -P ${CMAKE_CURRENT_SOURCE_DIR}/docs/kernel_coverage.cmake)
