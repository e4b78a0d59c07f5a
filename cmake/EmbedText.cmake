# Turns a text file into a C++ source that defines one function returning the
# file's bytes as a std::string_view. Run in script mode at build time:
#
#   cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DHEADER=<include path>
#         -DFUNCTION=<name> [-DNAMESPACE=<ns>] -P EmbedText.cmake
#
# The bytes become an initialiser list rather than a string literal, because
# compilers cap the length of one literal (MSVC at about 16 KiB).
foreach(var INPUT OUTPUT HEADER FUNCTION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "EmbedText: ${var} is not set")
  endif()
endforeach()
if(NOT DEFINED NAMESPACE)
  set(NAMESPACE brindova)
endif()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")

# Sixteen bytes per line keeps the generated file readable in a diff tool.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# (CMake's regular expressions have no counted repetition.)
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 sixteen_bytes)
string(REGEX REPLACE "(${sixteen_bytes})" "\\1\n    " bytes "${bytes}")

get_filename_component(input_name "${INPUT}" NAME)
set(content "// Generated from ${input_name} at build time; do not edit.
#include \"${HEADER}\"

namespace ${NAMESPACE} {
namespace {

// One element more than the file so that an empty file still gives a valid array.
constexpr unsigned char kEmbeddedBytes[] = {
    ${bytes}0x00};

}  // namespace

std::string_view ${FUNCTION}() {
  return std::string_view(reinterpret_cast<const char*>(kEmbeddedBytes), ${byte_count});
}

}  // namespace ${NAMESPACE}
")

# Leave an unchanged output alone so that nothing depending on it rebuilds.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
