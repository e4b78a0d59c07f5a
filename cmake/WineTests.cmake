# Runs the Windows test programs under Wine, in a prefix of the build folder
# so that nothing lands in the user's own ~/.wine. The prefix is booted once
# before the first test (the first boot is slow) and its wineserver is shut
# down after the last, so no Wine process outlives the run.
find_program(BRINDOVA_WINE wine)
find_program(BRINDOVA_WINESERVER wineserver PATHS /usr/lib/wine /usr/lib/wine64)
if(NOT BRINDOVA_WINE OR NOT BRINDOVA_WINESERVER)
  message(WARNING "Wine not found: the Windows tests are built but not registered")
  return()
endif()

set(BRINDOVA_WINE_PREFIX "${CMAKE_BINARY_DIR}/wineprefix")
# No Mono or Gecko installers on the first boot, and no debug chatter.
set(BRINDOVA_WINE_ENVIRONMENT
  "WINEPREFIX=${BRINDOVA_WINE_PREFIX}" "WINEDEBUG=-all" "WINEDLLOVERRIDES=mscoree,mshtml=")
set(CMAKE_CROSSCOMPILING_EMULATOR env ${BRINDOVA_WINE_ENVIRONMENT} "${BRINDOVA_WINE}")
set(BRINDOVA_WINE_TESTS ON)

add_test(NAME wine_prefix_boot
  COMMAND env ${BRINDOVA_WINE_ENVIRONMENT} "${BRINDOVA_WINE}" wineboot --init)
# (wineserver --kill fails when the server has already gone by itself.)
add_test(NAME wine_server_stop
  COMMAND sh -c "WINEPREFIX='${BRINDOVA_WINE_PREFIX}' '${BRINDOVA_WINESERVER}' --kill; exit 0")
set_tests_properties(wine_prefix_boot PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 300 LABELS windows)
set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine_prefix LABELS windows)
