# The AWB state tests open the shared library itself to see its exported names and the values
# its globals hold at load time, independent of what other tests in the process did.
add_dependencies(vyr3a_tests vyr3a)
target_compile_definitions(vyr3a_tests PRIVATE VYR3A_SHARED_LIBRARY_PATH="$<TARGET_FILE:vyr3a>")
target_link_libraries(vyr3a_tests PRIVATE ${CMAKE_DL_LIBS})
