# Shared by the project's scripts: packages, the Wine environment, the test
# prefix and the display. Source it; it sets no shell options of its own.

TOLVANE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

TOLVANE_PACKAGES=(
  cmake ninja-build ccache g++ clang libclang-rt-14-dev googletest libbenchmark-dev zlib1g-dev
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
  wine64 fonts-wine fonts-ipafont-gothic
  xvfb xdotool x11-apps x11-utils imagemagick
  zip osslsigncode openssl wixl msitools faketime
  ansible ansible-lint yamllint libxml2-utils
)

say() { printf '%s\n' "$*" >&2; }

# What every package of an architecture holds, zip and MSI alike (in the
# zip's order): the program, the documents scripts/lib/release-documents
# writes, and the task definitions of deploy/ that fit the package (the one
# for its own folder; the x86 package also the one for the x86 program on
# 64-bit Windows), which release-documents puts beside the documents.
# deploy/msi/Tolvane.wxs names each in a File element of its own: check-msi
# reads them back against this list, check-release the zips and the MSIs'
# contents.
TOLVANE_DOCUMENTS=(README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt)
task_definitions() {  # task_definitions x86|x64
  echo Tolvane-task.xml
  if [ "$1" = x86 ]; then echo Tolvane-task-x86-on-64-bit.xml; fi
}
package_files() {  # package_files x86|x64
  echo Tolvane.exe
  printf '%s\n' "${TOLVANE_DOCUMENTS[@]}"
  task_definitions "$1"
}

# The most each build of Tolvane.exe may weigh, in bytes. The product (x86)
# is held to its goal, 150 KiB. The same source built for x64 weighs about
# a tenth more (eight-byte pointers and addresses, REX prefixes, and the
# unwind tables .pdata and .xdata that x86 has none of: 1.1.7 was 153,088
# bytes against 140,288, 1.09 times), so its limit is the product's goal
# scaled by a tenth: 165 KiB. A doubling like a shared owner's is far past
# either.
exe_size_limit() {
  case $1 in
    x86) echo 153600 ;;
    x64) echo 168960 ;;
  esac
}

# The program's version as the build has it (CMake's project version, from
# the project() line), x.y.z; nothing before the x86 preset is configured.
project_version() {
  sed -nE 's/^CMAKE_PROJECT_VERSION:STATIC=([0-9]+\.[0-9]+\.[0-9]+)$/\1/p' \
    "$TOLVANE_ROOT/build/x86/CMakeCache.txt" 2>/dev/null
}

# The product's UpgradeCode, written once in the installer's source.
upgrade_code() {
  sed -nE 's/^<\?define UpgradeCode = "([0-9A-F-]+)" \?>$/\1/p' "$TOLVANE_ROOT/deploy/msi/Tolvane.wxs"
}

# Installs only what is missing, so a machine that has everything pays nothing.
ensure_packages() {
  local missing=() package
  for package in "${TOLVANE_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  say "installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    say "these packages are missing; run this as root to install them"
    return 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt_waiting_for_lock update -qq && apt_waiting_for_lock install -y -qq --no-install-recommends "${missing[@]}"
}

# apt-get, waiting while another apt or dpkg (another of the project's
# scripts started beside this one, say) holds its lock, ten minutes at most;
# then it says so and fails.
apt_waiting_for_lock() {
  local log waited began=$SECONDS
  log=$(mktemp)
  while :; do
    if apt-get -o DPkg::Lock::Timeout=60 "$@" >"$log" 2>&1; then
      rm -f "$log"
      return 0
    fi
    waited=$((SECONDS - began))
    if ! grep -qE 'Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock' "$log" || [ $waited -ge 600 ]; then
      cat "$log" >&2
      [ $waited -ge 600 ] && say "gave up after waiting $waited s for another package manager to let go of its lock"
      rm -f "$log"
      return 1
    fi
    say "another package manager holds its lock; waiting"
    sleep 10
  done
}

# Every Wine call of the project runs with this environment. Japanese
# locale without needing a generated glibc locale: LC_ALL is passed through
# env only, so the shell itself never tries to switch to it.
wine_env() {
  export WINEPREFIX=${WINEPREFIX:-$TOLVANE_ROOT/build/win64/wineprefix}
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES="mscoree,mshtml=;srclient=n"
}

wine_run() { env LC_ALL=ja_JP.UTF-8 "$WINE" "$@"; }

# The 64-bit end-to-end tests straight, outside ctest, against any exe:
#   run_e2e <exe> <shots folder, or empty for none> <GoogleTest filter>
run_e2e() {
  local e2e=$TOLVANE_ROOT/build/win64/tests/e2e
  env TOLVANE_EXE="$1" TOLVANE_SHOTS="$2" TOLVANE_STANDIN="$e2e/srclient.dll" \
    TOLVANE_PLANTED="$e2e/planted/srclient.dll" TOLVANE_RECORDER="$e2e/load-recorder.dll" \
    LC_ALL=ja_JP.UTF-8 "$WINE" "$e2e/e2e_tests.exe" --gtest_color=no --gtest_filter="$3" </dev/null
}

# A display for Wine: the caller's, else an Xvfb of our own on a free number.
# Sets STARTED_XVFB to its pid when it started one.
STARTED_XVFB=
ensure_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then return 0; fi
  local number=90
  while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
    number=$((number + 1))
  done
  Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 </dev/null &
  STARTED_XVFB=$!
  export DISPLAY=":$number"
  local tries=0
  until xdpyinfo >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ]; then say "Xvfb did not start"; return 1; fi
    sleep 0.1
  done
}

stop_display() {
  if [ -n "$STARTED_XVFB" ]; then
    kill "$STARTED_XVFB" 2>/dev/null
    wait "$STARTED_XVFB" 2>/dev/null
    STARTED_XVFB=
  fi
}

# One wineserver for a whole run: each Wine start then costs a fraction of
# a second instead of seconds. No inherited pipes, or whoever reads our
# output waits for it forever. A server already up for the prefix (someone's
# scripts/run, say) is used and left alone: ours then leaves at once, and
# STARTED_WINESERVER stays empty.
STARTED_WINESERVER=
STARTED_WINESERVER_PREFIX=
start_wineserver() {
  wine_env
  "$WINESERVER" -f -p </dev/null >/dev/null 2>&1 &
  local pid=$!
  wine_run cmd /c exit 0 </dev/null >/dev/null 2>&1
  if kill -0 "$pid" 2>/dev/null; then
    STARTED_WINESERVER=$pid
    STARTED_WINESERVER_PREFIX=$WINEPREFIX
  fi
}

# Ends the server start_wineserver started, and with it every Wine process of
# that prefix; nothing when it started none.
stop_wineserver() {
  [ -n "$STARTED_WINESERVER" ] || return 0
  if kill -0 "$STARTED_WINESERVER" 2>/dev/null; then
    WINEPREFIX=$STARTED_WINESERVER_PREFIX "$WINESERVER" -k >/dev/null 2>&1
    wait "$STARTED_WINESERVER" 2>/dev/null
  fi
  STARTED_WINESERVER=
}

# The test prefix, made once per build folder under a Japanese locale, with
# Japanese system fonts, a virtual desktop and no crash dialog.
ensure_prefix() {
  wine_env
  local stamp=$WINEPREFIX/.tolvane-prefix-v1
  [ -f "$stamp" ] && return 0
  say "making the Wine prefix $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  wine_run wineboot -i </dev/null >/dev/null 2>&1
  "$WINESERVER" -w
  cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
  local reg=$WINEPREFIX/tolvane-prefix.reg
  "$TOLVANE_ROOT/scripts/lib/prefix-registry" >"$reg"
  wine_run regedit /S "$reg" </dev/null >/dev/null 2>&1
  "$WINESERVER" -w
  touch "$stamp"
}
