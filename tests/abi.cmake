# ABI conformance: a framework-side client compiled without the project's headers drives
# libvyr3a.so through its own declarations, the dynamic symbols the library exports are
# compared with the list kept in tests/abi/exported_symbols.txt (each versioned VYR3A_<major>),
# two builds of different major versions share one process, and a program without PIE reads
# an exported global through a copy relocation.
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
    -DMAJOR=${PROJECT_VERSION_MAJOR}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/abi/check_exports.cmake)

# Two builds in one process: the library's objects linked a second time as the next major
# version (its own SONAME and version node), both loaded by one program, the first
# RTLD_GLOBAL; each must run its own code and keep its own state.
math(EXPR VYR3A_NEXT_MAJOR "${PROJECT_VERSION_MAJOR} + 1")
add_library(vyr3a_next_major SHARED $<TARGET_OBJECTS:vyr3a_objects>)
set_target_properties(vyr3a_next_major PROPERTIES OUTPUT_NAME vyr3a
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/next_major
  VERSION ${VYR3A_NEXT_MAJOR}.0.0 SOVERSION ${VYR3A_NEXT_MAJOR})
get_target_property(VYR3A_LINK_LIBRARIES vyr3a LINK_LIBRARIES)
if(VYR3A_LINK_LIBRARIES)
  target_link_libraries(vyr3a_next_major PRIVATE ${VYR3A_LINK_LIBRARIES})
endif()
vyr3a_version_exports(vyr3a_next_major ${VYR3A_NEXT_MAJOR})
add_executable(vyr3a_two_builds ${CMAKE_CURRENT_SOURCE_DIR}/abi/two_builds.cpp)
target_include_directories(vyr3a_two_builds PRIVATE ${VYR3A_PUBLIC_INCLUDES})
target_link_libraries(vyr3a_two_builds PRIVATE ${CMAKE_DL_LIBS})
if(VYR3A_SANITIZE)
  # The program links no build of the library, so it has no typeinfo for UBSan's vptr check.
  target_compile_options(vyr3a_two_builds PRIVATE -fno-sanitize=vptr)
endif()
add_dependencies(vyr3a_two_builds vyr3a vyr3a_next_major)
add_test(NAME Abi.TwoBuildsInOneProcess
  COMMAND vyr3a_two_builds $<TARGET_FILE:vyr3a> ${PROJECT_VERSION_MAJOR}
    $<TARGET_FILE:vyr3a_next_major> ${VYR3A_NEXT_MAJOR})
if(VYR3A_SANITIZE)
  # AddressSanitizer takes two libraries defining globals of one name for an ODR violation;
  # here that is the point, each build's names being its own version's.
  set_tests_properties(Abi.TwoBuildsInOneProcess PROPERTIES
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:detect_odr_violation=0")
endif()

# A program built without PIE reads gSyncAwbState through a copy relocation and must see the
# library's writes; the second test shows that the program does hold such a relocation.
add_executable(vyr3a_copy_relocation ${CMAKE_CURRENT_SOURCE_DIR}/abi/copy_relocation.cpp)
set_target_properties(vyr3a_copy_relocation PROPERTIES POSITION_INDEPENDENT_CODE OFF)
target_compile_options(vyr3a_copy_relocation PRIVATE -fno-pie)
target_link_options(vyr3a_copy_relocation PRIVATE -no-pie)
target_link_libraries(vyr3a_copy_relocation PRIVATE vyr3a)
add_test(NAME Abi.CopyRelocatedGlobalSeesLibraryWrites COMMAND vyr3a_copy_relocation)
add_test(NAME Abi.CopyRelocatedGlobalIsCopied
  COMMAND bash -c "\"$0\" -r --wide \"$1\" | grep -Eq 'R_[A-Z0-9_]+_COPY .*gSyncAwbState'"
    ${CMAKE_READELF} $<TARGET_FILE:vyr3a_copy_relocation>)

# Android.bp's genrule writes the version script from the project version in CMakeLists.txt;
# it must give the script this build links with.
add_test(NAME Abi.VersionScriptWithoutCMake
  COMMAND bash -c "bash \"$0\" \"$1\" \"$2\" | cmp - \"$3\""
    ${PROJECT_SOURCE_DIR}/scripts/version-script ${CMAKE_CURRENT_SOURCE_DIR}/abi/exported_symbols.txt
    ${PROJECT_SOURCE_DIR}/CMakeLists.txt ${PROJECT_BINARY_DIR}/vyr3a.map)
