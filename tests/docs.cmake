# The documents' own checks: what they state about the tree and the recorded runs is true.

# bench/README.md's tables are what scripts/bench-page makes from bench/RESULTS.md.
add_test(NAME Docs.BenchPage COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/bench-page --check)
