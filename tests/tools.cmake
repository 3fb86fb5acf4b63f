# Tests of the workstation tools: the simulator's default run, capture and replay, the
# debug-record decoder, and refusal of bad files. They drive the built executables and the
# tools' own library, which links the shared libvyr3a as a user would.
if(TARGET vyr3a_toolkit)
  add_executable(vyr3a_tools_tests ${CMAKE_CURRENT_SOURCE_DIR}/tools/tools_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tools/failures_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tools/report_test.cpp)
  target_link_libraries(vyr3a_tools_tests PRIVATE vyr3a_toolkit GTest::gtest GTest::gtest_main pthread)
  target_compile_definitions(vyr3a_tools_tests PRIVATE
    VYR3A_SIM_EXE="$<TARGET_FILE:vyr3a-sim>"
    VYR3A_REPLAY_EXE="$<TARGET_FILE:vyr3a-replay>"
    VYR3A_DBG_EXE="$<TARGET_FILE:vyr3a-dbg>"
    VYR3A_REPORT_FORMAT_MD="${PROJECT_SOURCE_DIR}/tools/REPORT_FORMAT.md"
    VYR3A_TOOLS_DATA="${PROJECT_SOURCE_DIR}/tests/tools/data")
  add_dependencies(vyr3a_tools_tests vyr3a-sim vyr3a-replay vyr3a-dbg)
  gtest_discover_tests(vyr3a_tools_tests DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endif()

# The debug-record tables of the integration guide are the decoder's own.
if(TARGET vyr3a-dbg)
  add_test(NAME Docs.DebugFieldTables
    COMMAND ${CMAKE_COMMAND} -DDBG=$<TARGET_FILE:vyr3a-dbg> -DDOC=${PROJECT_SOURCE_DIR}/docs/integration.md
      -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/doc_fields.cmake)
endif()
