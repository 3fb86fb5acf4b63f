# Tests of the workstation tools: the simulator's default run, capture and replay, the
# debug-record decoder, and refusal of bad files. They drive the built executables and the
# tools' own library, which links the shared libvyr3a as a user would.
if(TARGET vyr3a_toolkit)
  add_executable(vyr3a_tools_tests ${CMAKE_CURRENT_SOURCE_DIR}/tools/tools_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tools/failures_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tools/report_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tools/tuning_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tools/what_if_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tools/compare_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tools/criteria_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tools/sim_timing_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tools/calibration_test.cpp)
  target_link_libraries(vyr3a_tools_tests PRIVATE vyr3a_toolkit GTest::gtest GTest::gtest_main pthread)
  target_compile_definitions(vyr3a_tools_tests PRIVATE
    VYR3A_SIM_EXE="$<TARGET_FILE:vyr3a-sim>"
    VYR3A_REPLAY_EXE="$<TARGET_FILE:vyr3a-replay>"
    VYR3A_DBG_EXE="$<TARGET_FILE:vyr3a-dbg>"
    VYR3A_LOG_EXE="$<TARGET_FILE:vyr3a-log>"
    VYR3A_COMPARE_EXE="$<TARGET_FILE:vyr3a-compare>"
    VYR3A_CALIBRATE_EXE="$<TARGET_FILE:vyr3a-calibrate>"
    VYR3A_REPORT_FORMAT_MD="${PROJECT_SOURCE_DIR}/tools/REPORT_FORMAT.md"
    VYR3A_TOOLS_DATA="${PROJECT_SOURCE_DIR}/tests/tools/data"
    VYR3A_TUNING_FORMAT_MD="${PROJECT_SOURCE_DIR}/tools/TUNING_FORMAT.md"
    # The C++ export is built as a user builds it: the compiler and the public headers.
    VYR3A_CXX="${CMAKE_CXX_COMPILER}"
    VYR3A_EXPORT_INCLUDES="-I${PROJECT_SOURCE_DIR}/include -I${VYR3A_GENERATED_INCLUDE}"
    VYR3A_EXPORT_CHECK="${CMAKE_CURRENT_SOURCE_DIR}/tools/tuning_export_check.cpp")
  add_dependencies(vyr3a_tools_tests vyr3a-sim vyr3a-replay vyr3a-dbg vyr3a-log vyr3a-compare vyr3a-calibrate)
  gtest_discover_tests(vyr3a_tools_tests DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endif()

# The photographs of the picture tests come from a Debian package, fetched once per build tree.
if(TARGET vyr3a_toolkit)
  set(VYR3A_TEST_PICTURES ${CMAKE_BINARY_DIR}/test-pictures/pictures)
  add_test(NAME fetch_test_pictures
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/fetch-test-pictures ${CMAKE_BINARY_DIR}/test-pictures)
  set_tests_properties(fetch_test_pictures PROPERTIES FIXTURES_SETUP test_pictures)
  add_executable(vyr3a_picture_tests ${CMAKE_CURRENT_SOURCE_DIR}/tools/picture_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tools/scene_test.cpp)
  target_link_libraries(vyr3a_picture_tests PRIVATE vyr3a_toolkit GTest::gtest GTest::gtest_main)
  target_compile_definitions(vyr3a_picture_tests PRIVATE VYR3A_TEST_PICTURES="${VYR3A_TEST_PICTURES}"
    VYR3A_SIM_EXE="$<TARGET_FILE:vyr3a-sim>")
  add_dependencies(vyr3a_picture_tests vyr3a-sim)
  gtest_discover_tests(vyr3a_picture_tests DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} PROPERTIES FIXTURES_REQUIRED test_pictures)
endif()

# The four tools under hostile input, one table (uses a photograph of the fetched pictures).
if(TARGET vyr3a_toolkit)
  add_executable(vyr3a_hostile_tests ${CMAKE_CURRENT_SOURCE_DIR}/tools/hostile_inputs_test.cpp)
  target_link_libraries(vyr3a_hostile_tests PRIVATE vyr3a_toolkit GTest::gtest GTest::gtest_main)
  target_compile_definitions(vyr3a_hostile_tests PRIVATE VYR3A_TEST_PICTURES="${VYR3A_TEST_PICTURES}"
    VYR3A_SIM_EXE="$<TARGET_FILE:vyr3a-sim>" VYR3A_REPLAY_EXE="$<TARGET_FILE:vyr3a-replay>"
    VYR3A_DBG_EXE="$<TARGET_FILE:vyr3a-dbg>" VYR3A_LOG_EXE="$<TARGET_FILE:vyr3a-log>")
  add_dependencies(vyr3a_hostile_tests vyr3a-sim vyr3a-replay vyr3a-dbg vyr3a-log)
  gtest_discover_tests(vyr3a_hostile_tests DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} PROPERTIES FIXTURES_REQUIRED test_pictures)
endif()

# vyr3a-log against the simulator's own log, rewritten as logcat prints it.
if(TARGET vyr3a_toolkit)
  add_executable(vyr3a_log_tests ${CMAKE_CURRENT_SOURCE_DIR}/tools/log_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tools/device_log_test.cpp)
  target_link_libraries(vyr3a_log_tests PRIVATE vyr3a_toolkit GTest::gtest GTest::gtest_main)
  target_compile_definitions(vyr3a_log_tests PRIVATE
    VYR3A_SIM_EXE="$<TARGET_FILE:vyr3a-sim>" VYR3A_LOG_EXE="$<TARGET_FILE:vyr3a-log>"
    VYR3A_LOG_REPORT_FORMAT_MD="${PROJECT_SOURCE_DIR}/tools/LOG_REPORT_FORMAT.md")
  add_dependencies(vyr3a_log_tests vyr3a-sim vyr3a-log)
  gtest_discover_tests(vyr3a_log_tests DISCOVERY_TIMEOUT 60 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endif()

# The report pages in a real browser (Debian's chromium, headless); screenshots kept in
# test-output/report-page.
if(TARGET vyr3a_toolkit)
  add_test(NAME report_page_in_browser
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tools/report_page_test.sh $<TARGET_FILE:vyr3a-sim>
            $<TARGET_FILE:vyr3a-log> ${PROJECT_SOURCE_DIR} ${VYR3A_TEST_PICTURES}
            ${CMAKE_BINARY_DIR}/test-output/report-page $<TARGET_FILE:vyr3a-replay> $<TARGET_FILE:vyr3a-compare>)
  set_tests_properties(report_page_in_browser PROPERTIES FIXTURES_REQUIRED test_pictures)
endif()

# The debug-record tables of the integration guide are the decoder's own.
if(TARGET vyr3a-dbg)
  add_test(NAME Docs.DebugFieldTables
    COMMAND ${CMAKE_COMMAND} -DDBG=$<TARGET_FILE:vyr3a-dbg> -DDOC=${PROJECT_SOURCE_DIR}/docs/integration.md
      -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/doc_fields.cmake)
endif()
