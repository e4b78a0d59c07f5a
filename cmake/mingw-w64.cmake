# Cross build of the portable libraries for 64-bit Windows with Debian's
# mingw-w64, so the core keeps compiling for its main platform.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Programs carry the C++ runtime, libgcc and winpthreads inside them, so the
# executable and the test programs run with the system's DLLs alone.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Header-only dependencies are taken from the host's Debian packages through
# a folder that holds nothing but them, so no Linux system header leaks in.
set(BRINDOVA_CROSS_HEADERS "${CMAKE_BINARY_DIR}/cross-headers")
file(MAKE_DIRECTORY "${BRINDOVA_CROSS_HEADERS}")
foreach(dir nlohmann imgui)
  if(EXISTS "/usr/include/${dir}" AND NOT EXISTS "${BRINDOVA_CROSS_HEADERS}/${dir}")
    file(CREATE_LINK "/usr/include/${dir}" "${BRINDOVA_CROSS_HEADERS}/${dir}" SYMBOLIC)
  endif()
endforeach()
include_directories(SYSTEM "${BRINDOVA_CROSS_HEADERS}")
