# Shared target conventions: every unit is a static library with the same
# warnings and sanitizer flags, so a warning in one unit cannot hide behind a
# laxer setting in another.

function(brindova_target_options target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /permissive- /utf-8)
    if(BRINDOVA_WERROR)
      target_compile_options(${target} PRIVATE /WX)
    endif()
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
      -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
      -Wconversion -Wsign-conversion -Wimplicit-fallthrough)
    # GCC 12 at -O3 reports std::string copies as overlapping memcpy
    # (-Wrestrict false positive, GCC bug 105329), which breaks Release builds.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
    if(BRINDOVA_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
endfunction()

if(BRINDOVA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# brindova_library(name SOURCES ... [DEPS ...]) creates brindova_<name>.
function(brindova_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(brindova_${name} STATIC ${ARG_SOURCES})
  target_include_directories(brindova_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(brindova_${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  brindova_target_options(brindova_${name})
endfunction()

# brindova_test(name SOURCES ... DEPS ... [LABELS ...] [ENVIRONMENT VAR=value])
# creates one GoogleTest executable and registers its cases with CTest. Only one
# environment variable gets through gtest_discover_tests' property handling.
function(brindova_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  brindova_target_options(${name})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  if(CMAKE_CROSSCOMPILING)
    # One CTest entry per program: listing the cases would start every
    # program under the emulator at build time, and each case again.
    # The known folders of the Windows test programs come from the tests
    # (an object file wins over the backend library's member).
    target_sources(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests/config/test_known_folders.cpp")
    if(BRINDOVA_WINE_TESTS)
      add_test(NAME ${name} COMMAND ${name})
      set_tests_properties(${name} PROPERTIES LABELS "windows;${ARG_LABELS}" ENVIRONMENT "${ARG_ENVIRONMENT}"
        FIXTURES_REQUIRED wine_prefix)
    endif()
  elseif(ARG_ENVIRONMENT)
    gtest_discover_tests(${name} PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "${ARG_ENVIRONMENT}"
      DISCOVERY_TIMEOUT 60)
  else()
    gtest_discover_tests(${name} PROPERTIES LABELS "${ARG_LABELS}" DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# Third-party libraries, all from Debian's packages. In the Windows cross build
# only their headers are needed (static libraries are compiled, not linked).
add_library(brindova_dep_json INTERFACE)
add_library(brindova_dep_imgui INTERFACE)
if(BRINDOVA_PORTABLE_ONLY)
  target_include_directories(brindova_dep_imgui SYSTEM INTERFACE "${BRINDOVA_CROSS_HEADERS}/imgui")
elseif(WIN32 AND CMAKE_CROSSCOMPILING)
  # Debian builds Dear ImGui for Linux only; the Windows program compiles the
  # same version from Debian's source package, which scripts/install-deps
  # unpacks outside the repository. nlohmann-json comes through the cross
  # headers folder of the toolchain file.
  set(BRINDOVA_IMGUI_SOURCE_DIR "" CACHE PATH "Dear ImGui's unpacked Debian source package")
  if(NOT EXISTS "${BRINDOVA_IMGUI_SOURCE_DIR}/imgui.cpp")
    message(FATAL_ERROR "No Dear ImGui source in '${BRINDOVA_IMGUI_SOURCE_DIR}' (run scripts/install-deps)")
  endif()
  add_library(brindova_imgui_source STATIC
    "${BRINDOVA_IMGUI_SOURCE_DIR}/imgui.cpp"
    "${BRINDOVA_IMGUI_SOURCE_DIR}/imgui_draw.cpp"
    "${BRINDOVA_IMGUI_SOURCE_DIR}/imgui_tables.cpp"
    "${BRINDOVA_IMGUI_SOURCE_DIR}/imgui_widgets.cpp"
    "${BRINDOVA_IMGUI_SOURCE_DIR}/misc/cpp/imgui_stdlib.cpp")
  target_include_directories(brindova_imgui_source SYSTEM PUBLIC
    "${BRINDOVA_IMGUI_SOURCE_DIR}" "${BRINDOVA_IMGUI_SOURCE_DIR}/misc/cpp")
  target_link_libraries(brindova_dep_imgui INTERFACE brindova_imgui_source)
else()
  find_package(nlohmann_json 3.11 REQUIRED)
  target_link_libraries(brindova_dep_json INTERFACE nlohmann_json::nlohmann_json)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
  target_link_libraries(brindova_dep_imgui INTERFACE PkgConfig::IMGUI)
endif()
