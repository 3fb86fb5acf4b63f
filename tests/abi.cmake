# ABI conformance: a framework-side client compiled without the project's headers drives
# libvyr3a.so through its own declarations, and the dynamic symbols the library exports are
# compared with the list kept in tests/abi/exported_symbols.txt.
add_executable(vyr3a_abi_client ${CMAKE_CURRENT_SOURCE_DIR}/abi/client.cpp)
# Deliberately no include directories: only the shared library, linked by file.
add_dependencies(vyr3a_abi_client vyr3a)
target_link_libraries(vyr3a_abi_client PRIVATE $<TARGET_FILE:vyr3a>)
set_target_properties(vyr3a_abi_client PROPERTIES BUILD_RPATH $<TARGET_FILE_DIR:vyr3a>)
add_test(NAME Abi.FrameworkClient COMMAND vyr3a_abi_client)

add_test(NAME Abi.ExportedSymbols
  COMMAND ${CMAKE_COMMAND}
    -DLIB=$<TARGET_FILE:vyr3a>
    -DNM=${CMAKE_NM}
    -DLIST=${CMAKE_CURRENT_SOURCE_DIR}/abi/exported_symbols.txt
    -P ${CMAKE_CURRENT_SOURCE_DIR}/abi/check_exports.cmake)
