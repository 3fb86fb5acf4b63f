# Reliability programs: the identity transcript (compared across architectures by CI), the
# two-thread run (ThreadSanitizer in CI), the heap-allocation count, and the replay of the
# fuzz seed corpus and of every past fuzz finding through the fuzz targets' entry points.
add_library(vyr3a_rel_scene STATIC ${CMAKE_CURRENT_SOURCE_DIR}/rel/scene.cpp)
target_include_directories(vyr3a_rel_scene PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vyr3a_rel_scene PUBLIC vyr3a_record_builders)

add_executable(vyr3a_transcript ${CMAKE_CURRENT_SOURCE_DIR}/rel/transcript.cpp)
target_link_libraries(vyr3a_transcript PRIVATE vyr3a_rel_scene)
add_test(NAME Reliability.TranscriptRuns
  COMMAND vyr3a_transcript ${CMAKE_CURRENT_BINARY_DIR}/transcript-dumps)
set_tests_properties(Reliability.TranscriptRuns PROPERTIES ENVIRONMENT "VYR3A_LOG=/dev/null")

add_executable(vyr3a_two_threads ${CMAKE_CURRENT_SOURCE_DIR}/rel/two_threads.cpp)
target_link_libraries(vyr3a_two_threads PRIVATE vyr3a_rel_scene pthread)
add_test(NAME Reliability.TwoThreads COMMAND vyr3a_two_threads 200)

# malloc is interposed by the program itself; the sanitizer runtimes own it in their builds.
if(NOT VYR3A_SANITIZE AND NOT VYR3A_TSAN)
  add_executable(vyr3a_alloc_count ${CMAKE_CURRENT_SOURCE_DIR}/rel/alloc_count.cpp ${CMAKE_CURRENT_SOURCE_DIR}/rel/alloc_hooks.cpp)
  target_link_libraries(vyr3a_alloc_count PRIVATE vyr3a_rel_scene)
  add_test(NAME Reliability.NoAllocationPerFrame COMMAND vyr3a_alloc_count)
endif()

foreach(half ae awb)
  add_executable(vyr3a_fuzz_replay_${half}
    ${PROJECT_SOURCE_DIR}/fuzz/${half}_fuzz.cpp
    ${PROJECT_SOURCE_DIR}/fuzz/fuzz_common.cpp
    ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
  target_include_directories(vyr3a_fuzz_replay_${half} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(vyr3a_fuzz_replay_${half} PRIVATE vyr3a_record_builders)
  set(replay_dirs ${PROJECT_SOURCE_DIR}/fuzz/corpus/${half})
  if(EXISTS ${PROJECT_SOURCE_DIR}/fuzz/regressions/${half})
    list(APPEND replay_dirs ${PROJECT_SOURCE_DIR}/fuzz/regressions/${half})
  endif()
  add_test(NAME Fuzz.Replay.${half} COMMAND vyr3a_fuzz_replay_${half} ${replay_dirs})
endforeach()

# The buffer-lifetime test (tests/retention_test.cpp) builds its frames with the same scene.
target_link_libraries(vyr3a_tests PRIVATE vyr3a_rel_scene)
