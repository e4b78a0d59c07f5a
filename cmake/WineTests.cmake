# Runs the Windows test programs under Wine, in a prefix of the build folder
# so that nothing lands in the user's own ~/.wine. The prefix is booted once
# before the first test (the first boot is slow) in a wineserver that lasts
# until the last test, and is shut down then, so no Wine process outlives the
# run.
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

# Left to itself, Wine ends its server, and the prefix's services with it,
# a few seconds after the last Wine process has ended, and the next process
# boots a new one. A run has such gaps (a test's helper server starting, the
# tests that wait for a resource), and a program that starts while the server
# is ending is ended at once, with no output. So one server serves the whole
# run: the boot ends any server left from a run that was cut short, starts one
# that outlasts any gap of a run (it ends by itself after ten idle minutes, so
# a run cut short leaves nothing running for long), and boots the prefix in
# it (wineboot returns once the services are up); the stop ends it. The
# server needs the prefix's folder to exist. The server and the services
# outlive the boot, so they write to a file, not to CTest's pipe, which CTest
# would otherwise wait on until the end of the run.
set(BRINDOVA_WINE_BOOT_LOG "${CMAKE_BINARY_DIR}/wine-boot.log")
add_test(NAME wine_prefix_boot
  COMMAND env ${BRINDOVA_WINE_ENVIRONMENT} sh -c
    "'${BRINDOVA_WINESERVER}' --kill 2>/dev/null; '${BRINDOVA_WINESERVER}' --wait
     mkdir -p '${BRINDOVA_WINE_PREFIX}' || exit 1
     '${BRINDOVA_WINESERVER}' --persistent=600 </dev/null >/dev/null 2>&1 || exit 1
     '${BRINDOVA_WINE}' wineboot --init </dev/null >'${BRINDOVA_WINE_BOOT_LOG}' 2>&1
     status=$?; cat '${BRINDOVA_WINE_BOOT_LOG}'; exit $status")
# (wineserver --kill fails when the server has already gone by itself.)
add_test(NAME wine_server_stop
  COMMAND sh -c "WINEPREFIX='${BRINDOVA_WINE_PREFIX}' '${BRINDOVA_WINESERVER}' --kill; exit 0")
set_tests_properties(wine_prefix_boot PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 300 LABELS windows)
set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine_prefix LABELS windows)
