#!/usr/bin/env bash
# Runs the include check on small source trees: each bad tree must fail with
# its offending line named, the good tree must pass.
set -euo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

make_tree() {  # make_tree DIR, then files as path=content pairs
  local dir="$1"; shift
  mkdir -p "$dir"/{common,platform,ui,app,webview_manager,shell_types}
  for pair in "$@"; do
    mkdir -p "$dir/$(dirname "${pair%%=*}")"
    printf '%s\n' "${pair#*=}" >"$dir/${pair%%=*}"
  done
}

expect_pass() {
  if ! "$check" "$1" >"$work/out" 2>&1; then
    echo "FAIL: $2: the check rejected a good tree:"; cat "$work/out"; exit 1
  fi
}
expect_fail() {  # expect_fail TREE NAME TEXT-THE-REPORT-MUST-NAME
  if "$check" "$1" >"$work/out" 2>&1; then
    echo "FAIL: $2: the check accepted a bad tree"; exit 1
  fi
  if ! grep -qF "$3" "$work/out"; then
    echo "FAIL: $2: the report does not name '$3':"; cat "$work/out"; exit 1
  fi
}

make_tree "$work/good" \
  'app/app.h=#include "ui/frame.h"' \
  'ui/frame.h=#include "shell_types/app_state.h"' \
  'webview_manager/slot.h=#include "shell_types/slot_layout.h"' \
  'shell_types/app_state.h=#include "platform/window.h"' \
  'platform/linux/window.cpp=#include <gtk/gtk.h>'
expect_pass "$work/good" "downward includes"

make_tree "$work/up" 'ui/frame.h=#include "app/app.h"'
expect_fail "$work/up" "interface includes the shell" "ui/frame.h:1 includes app/"

make_tree "$work/sideways" 'ui/a.h=#include "ui/b.h"' 'webview_manager/w.h=#include "ui/ui_action.h"'
expect_fail "$work/sideways" "slot browsers include the interface" "webview_manager/w.h:1 includes ui/"

# Headers of one backend's libraries and of one system: refused in a portable
# unit, taken in the native backends. Portable libraries stay allowed.
native=(gtk/gtk.h webkit2/webkit2.h glib.h curl/curl.h zip.h fontconfig/fontconfig.h cairo.h
        sodium.h libsecret/secret.h windows.h winhttp.h wincrypt.h dpapi.h objbase.h shlobj.h
        unistd.h sys/stat.h fcntl.h spawn.h pwd.h)
for header in "${native[@]}"; do
  tree="$work/native-${header//\//_}"
  make_tree "$tree" "ui/a.cpp=#include <$header>" "platform/linux/b.cpp=#include <$header>" \
    "platform/windows/c.cpp=#include <$header>"
  expect_fail "$tree" "<$header> in a portable unit" "ui/a.cpp:1 includes a platform header"
  if grep -q "platform/linux\|platform/windows" "$work/out"; then
    echo "FAIL: <$header> refused in a native backend:"; cat "$work/out"; exit 1
  fi
done
make_tree "$work/portable" 'ui/a.cpp=#include <imgui.h>' 'common/b.cpp=#include <nlohmann/json.hpp>' \
  'render/c.cpp=#include <zlib.h>' 'common/d.cpp=#include <string>'
expect_pass "$work/portable" "portable libraries and the standard library"
make_tree "$work/fake" 'platform/fake/a.cpp=#include <gtk/gtk.h>'
expect_fail "$work/fake" "platform header in the fake backend" "platform/fake/a.cpp:1 includes a platform header"

make_tree "$work/unknown" 'newunit/a.h=#include "common/result.h"'
expect_fail "$work/unknown" "unit without a place" "unit 'newunit' has no place"

echo "include check: all cases behave"
