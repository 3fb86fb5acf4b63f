# The AVX2 kernel files are built with -mavx2 (CMakeLists.txt): none of them may define inline
# code with vague linkage that baseline code could end up running.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  add_test(NAME Kernels.Avx2ObjectsShareNoInlineCode
    COMMAND ${CMAKE_COMMAND}
      -DNM=${CMAKE_NM}
      "-DOBJECTS=$<JOIN:$<TARGET_OBJECTS:vyr3a_objects>,|>"
      -P ${CMAKE_CURRENT_SOURCE_DIR}/kernels/check_avx2_objects.cmake)
endif()
