# The bring-up recorder (record/): the worked example through it (pass-through, capture and
# replay), no allocation on the HAL's thread while recording, both halves on two threads
# (ThreadSanitizer in CI) and a capture that cannot be written.
if(NOT TARGET vyr3a_record)
  return()
endif()

add_executable(vyr3a_example_plain ${PROJECT_SOURCE_DIR}/examples/dual_camera_loop.cpp)
target_link_libraries(vyr3a_example_plain PRIVATE vyr3a)
add_executable(vyr3a_example_recorded ${PROJECT_SOURCE_DIR}/examples/dual_camera_loop.cpp)
target_compile_definitions(vyr3a_example_recorded PRIVATE VYR3A_EXAMPLE_RECORD=1)
target_link_libraries(vyr3a_example_recorded PRIVATE vyr3a_record)
if(TARGET vyr3a-replay)
  add_test(NAME Record.ExampleCaptureReplays
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/record/example_capture.sh $<TARGET_FILE:vyr3a_example_plain>
      $<TARGET_FILE:vyr3a_example_recorded> $<TARGET_FILE:vyr3a-replay> ${CMAKE_CURRENT_BINARY_DIR}/record_example)
endif()

add_executable(vyr3a_record_two_threads ${CMAKE_CURRENT_SOURCE_DIR}/record/record_two_threads.cpp)
target_link_libraries(vyr3a_record_two_threads PRIVATE vyr3a_rel_scene vyr3a_record_static)
add_test(NAME Record.TwoThreads
  COMMAND vyr3a_record_two_threads ${CMAKE_CURRENT_BINARY_DIR}/record_two_threads 400)

add_executable(vyr3a_record_write_failure ${CMAKE_CURRENT_SOURCE_DIR}/record/record_write_failure.cpp)
target_link_libraries(vyr3a_record_write_failure PRIVATE vyr3a_rel_scene vyr3a_record_static)
# The first directory lies under a regular file, so it cannot be created.
add_test(NAME Record.WriteFailureLosesNoLaterCall
  COMMAND bash -c "set -e; rm -rf \"$1\"; mkdir -p \"$1\"; : > \"$1/file\"; export VYR3A_LOG=\"$1/log\"
    \"$0\" \"$1/file/captures\" \"$1/good\"
    [ \"$(grep -c '^D/vyr3a_record: capture 0 not written: ' \"$1/log\")\" = 1 ]
    [ \"$(ls \"$1/good\" | grep -c '[.]vcap$')\" = 1 ]
    if [ -x \"$2\" ]; then
      \"$2\" \"$1\"/good/*.vcap > \"$1/replay.out\"
      grep -q '^ae call 5 ' \"$1/replay.out\"; grep -q '^ae call 11 ' \"$1/replay.out\"
      ! grep -q '^ae call 4 ' \"$1/replay.out\"
      [ \"$(grep -c '^awb call ' \"$1/replay.out\")\" = 7 ]
    fi"
    $<TARGET_FILE:vyr3a_record_write_failure> ${CMAKE_CURRENT_BINARY_DIR}/record_failure
    $<$<TARGET_EXISTS:vyr3a-replay>:$<TARGET_FILE:vyr3a-replay>>)

if(NOT VYR3A_SANITIZE AND NOT VYR3A_TSAN)
  add_executable(vyr3a_record_alloc_count ${CMAKE_CURRENT_SOURCE_DIR}/record/record_alloc_count.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/rel/alloc_hooks.cpp)
  target_link_libraries(vyr3a_record_alloc_count PRIVATE vyr3a_rel_scene vyr3a_record_static)
  add_test(NAME Record.NoAllocationPerFrame
    COMMAND vyr3a_record_alloc_count ${CMAKE_CURRENT_BINARY_DIR}/record_alloc)
endif()

# vyr3a-replay --check over a table of damaged captures, one finding each.
add_executable(vyr3a_damaged_captures ${CMAKE_CURRENT_SOURCE_DIR}/record/damaged_captures.cpp)
target_link_libraries(vyr3a_damaged_captures PRIVATE vyr3a_rel_scene vyr3a_record_static)
if(TARGET vyr3a-replay)
  add_test(NAME Replay.CheckFindsEachDamage
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/record/check_table.sh $<TARGET_FILE:vyr3a_damaged_captures>
      $<TARGET_FILE:vyr3a-replay> ${CMAKE_CURRENT_BINARY_DIR}/check_table)
endif()

# The slot copy's kernel against its rule: the one this processor's build chooses, and the
# other processors' choice built here too (Generic.*), which no other stage compiles.
add_executable(vyr3a_slot_copy_tests ${CMAKE_CURRENT_SOURCE_DIR}/record/slot_copy_test.cpp)
target_include_directories(vyr3a_slot_copy_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(vyr3a_slot_copy_tests PRIVATE vyr3a_record_static GTest::gtest GTest::gtest_main)
gtest_discover_tests(vyr3a_slot_copy_tests DISCOVERY_TIMEOUT 60)
add_executable(vyr3a_slot_copy_generic_tests ${CMAKE_CURRENT_SOURCE_DIR}/record/slot_copy_test.cpp
  ${PROJECT_SOURCE_DIR}/record/slot_copy.cpp ${PROJECT_SOURCE_DIR}/record/kernels/slot_copy_generic.cpp)
target_include_directories(vyr3a_slot_copy_generic_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(vyr3a_slot_copy_generic_tests PRIVATE GTest::gtest GTest::gtest_main)
gtest_discover_tests(vyr3a_slot_copy_generic_tests DISCOVERY_TIMEOUT 60 TEST_PREFIX Generic.)
