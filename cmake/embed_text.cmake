# Compiles a text file into a library as a function that returns its text.
#
# Included from CMakeLists.txt, it defines
#   quorvane_embed_text(TARGET FUNCTION NAMESPACE INPUT)
# which generates, whenever INPUT changes, a C++ source that defines
#   std::string_view NAMESPACE::FUNCTION()
# returning the bytes of INPUT, and adds it to TARGET. The generation runs
# this same file in script mode (cmake -P), so no tool beyond cmake is needed.

if(CMAKE_SCRIPT_MODE_FILE)
  # Script mode: INPUT, OUTPUT, FUNCTION and NAMESPACE are given with -D.
  file(READ "${INPUT}" _hex HEX)
  # Bytes as 0x.. literals, one source line to a line, closed by a zero so an
  # empty file still gives a valid array.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  # Line ends are kept as LF whatever the checkout uses; a file written in
  # text mode then gets the platform's line ends exactly once.
  string(REPLACE "0x0d,0x0a," "0x0a," _bytes "${_bytes}")
  string(REPLACE "0x0a," "0x0a,\n    " _bytes "${_bytes}")
  get_filename_component(_name "${INPUT}" NAME)
  file(WRITE "${OUTPUT}.tmp"
"// Generated from ${_name} at build time; do not edit.
#include <string_view>

namespace ${NAMESPACE} {

std::string_view ${FUNCTION}() {
  static const unsigned char kBytes[] = {
    ${_bytes}0x00};
  return std::string_view(reinterpret_cast<const char*>(kBytes), sizeof(kBytes) - 1);
}

}  // namespace ${NAMESPACE}
")
  file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
  return()
endif()

function(quorvane_embed_text target function namespace input)
  set(_input ${CMAKE_SOURCE_DIR}/${input})
  set(_output ${CMAKE_BINARY_DIR}/generated/${function}.cpp)
  add_custom_command(
    OUTPUT ${_output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${_input} -DOUTPUT=${_output}
            -DFUNCTION=${function} -DNAMESPACE=${namespace}
            -P ${CMAKE_SOURCE_DIR}/cmake/embed_text.cmake
    DEPENDS ${_input} ${CMAKE_SOURCE_DIR}/cmake/embed_text.cmake
    COMMENT "Embedding ${input}"
    VERBATIM)
  target_sources(${target} PRIVATE ${_output})
endfunction()
