#!/usr/bin/env bash
# Installs the build into a fresh folder outside the build tree and uses it
# as someone outside the tree would.
#
#   program: the layout is complete, every installed binary resolves its
#            libraries inside the install (the tree's) or from the system,
#            the program prints its version from there, the platform finds
#            the program's data in the install, and the desktop entry names
#            the installed program, its version and an installed icon.
#   host:    README's host example, built with CMake and pkg-config against
#            the installed files only, joins cloudsim's demo meeting
#            offscreen on the fake media backend, reads a member and leaves.
#
# usage: install_test.sh program|host <build dir> <source dir> <cloudsim>
#        <c++ compiler> <sanitizer flags or "">
set -euo pipefail
what=$1 build=$2 source=$3 cloudsim=$4 cxx=$5 sanflags=${6:-}

work=$(mktemp -d -t nimbo-install.XXXXXX)
sim=""
finish() {
  if [ -n "$sim" ]; then
    exec 7>&- 2>/dev/null || true
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "install test: $*" >&2
  exit 1
}
case $(cd "$build" && pwd -P)/ in
  "$(cd "$work" && pwd -P)"/*) fail "the install folder lies inside the build tree" ;;
esac
work=$(cd "$work" && pwd -P)
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "install failed"; }

# What ldd says each of $@ loads, as "<name> <path>" lines ("not found" as
# the path when it does not resolve).
resolved() {
  local name arrow path
  env -u LD_LIBRARY_PATH ldd "$@" | while read -r name arrow path _; do
    [ "$arrow" = "=>" ] || continue
    if [ "$path" = not ]; then echo "$name not-found"; else echo "$name $(readlink -f "$path")"; fi
  done
}

program_checks() {
  local f
  for f in bin/Nimbo_Qen_Mac lib/libQenMeetingUISDK.so lib/libLorisAI.so \
           include/QenMeetingUISDK/QenMeetingUISDK.h include/QenMeetingUISDK/QMSDKMeetingUser.h \
           include/QenMeetingUISDK/QMMultiProjectorWindowController.h include/loris/personseg.h \
           include/nimbo/uikit/application.h include/nimbo/foundation/queue.h \
           lib/pkgconfig/QenMeetingUISDK.pc lib/pkgconfig/LorisAI.pc lib/pkgconfig/nimbo-platform.pc \
           share/LorisAI/selfie_segmentation.model share/applications/org.nimbo.Nimbo_Qen_Mac.desktop \
           "share/nimbo/app/shell/ui/resources/登录界面.gif" share/nimbo/app/shell/util/resources/MeetingError.plist; do
    [ -s "$prefix/$f" ] || fail "$f is not installed"
  done

  # The tree's libraries come from the install, the rest from the system.
  local name path
  while read -r name path; do
    case $path in
      not-found) fail "$name does not resolve" ;;
      "$prefix"/lib/*) ;;
      "$(cd "$build" && pwd)"/* | "$(cd "$source" && pwd)"/*) fail "$name resolves into the build: $path" ;;
      *) case $name in libnimbo_* | libQenMeetingUISDK* | libLorisAI*) fail "$name resolves outside the install: $path" ;; esac ;;
    esac
  done < <(resolved "$prefix/bin/Nimbo_Qen_Mac" "$prefix/lib/libQenMeetingUISDK.so")
  # libLorisAI needs the system's libraries only.
  while read -r name path; do
    case $path in
      not-found) fail "libLorisAI's $name does not resolve" ;;
      "$prefix"/*) fail "libLorisAI needs $name of the install" ;;
    esac
  done < <(resolved "$prefix/lib/libLorisAI.so")
  [[ $'\n'$(resolved "$prefix/lib/libQenMeetingUISDK.so") == *$'\n'"libnimbo_uikit.so $prefix/lib/"* ]] ||
    fail "libQenMeetingUISDK.so does not load the installed window kit"
  # A host's meetings have real media: the webrtcbin backend of the install
  # and GStreamer's webrtc library of the system.
  [[ $'\n'$(resolved "$prefix/lib/libQenMeetingUISDK.so") == *$'\n'"libnimbo_rtc_gst.so $prefix/lib/"* ]] ||
    fail "libQenMeetingUISDK.so does not load the installed webrtcbin backend"
  [[ $(resolved "$prefix/lib/libQenMeetingUISDK.so") == *"libgstwebrtc-1.0.so"* ]] ||
    fail "libQenMeetingUISDK.so does not load GStreamer's webrtc library"

  # The version, from the install folder with nothing of the build around.
  local version
  version=$(cd / && env -i PATH=/usr/bin:/bin HOME="$work" "$prefix/bin/Nimbo_Qen_Mac" --version) ||
    fail "--version failed"
  [[ $version =~ ^Nimbo_Qen_Mac\ V[0-9.]+\.[0-9]{8}$ ]] || fail "--version printed \"$version\""

  # The desktop entry: the installed program, its version and icon.
  local entry=$prefix/share/applications/org.nimbo.Nimbo_Qen_Mac.desktop
  grep -qx "Exec=$prefix/bin/Nimbo_Qen_Mac" "$entry" || fail "the entry's Exec is not the installed program"
  grep -qx "Name=Nimbo_Qen_Mac" "$entry" || fail "the entry has no name"
  local shown icon
  shown=$(sed -n 's/^X-Nimbo-Version=//p' "$entry")
  [ -n "$shown" ] && [[ $version == "Nimbo_Qen_Mac V$shown."* ]] ||
    fail "the entry's version \"$shown\" is not the program's \"$version\""
  icon=$(sed -n 's/^Icon=//p' "$entry")
  for size in 48x48 128x128 256x256; do
    [ "$(head -c 8 "$prefix/share/icons/hicolor/$size/apps/$icon.png" | od -An -tx1 | tr -d ' \n')" = \
      89504e470d0a1a0a ] || fail "no $size PNG icon \"$icon\" in the hicolor theme"
  done

  # LorisAI's pkg-config variable names its installed model.
  [ "$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --variable=model LorisAI)" -ef \
    "$prefix/share/LorisAI/selfie_segmentation.model" ] || fail "LorisAI.pc does not name the model"
}

# README's example with the data-root probe beside it, built against the
# install alone.
build_host() {
  local src=$work/host
  mkdir -p "$src"
  local marker
  for marker in CMakeLists.txt host.cpp; do
    awk -v m="<!-- host example: $marker -->" '
      $0 == m { found = 1; next }
      found && /^```/ { if (inside) exit; inside = 1; next }
      inside { print }' "$source/README.md" >"$src/$marker"
    [ -s "$src/$marker" ] || fail "README has no host example $marker"
  done
  cp "$source/tests/install/data_root.cpp" "$source/tests/install/effects_probe.cpp" "$src/"
  cat >>"$src/CMakeLists.txt" <<'EOF'
pkg_check_modules(NIMBO_PLATFORM REQUIRED IMPORTED_TARGET nimbo-platform)
add_executable(data_root data_root.cpp)
target_link_libraries(data_root PRIVATE PkgConfig::NIMBO_PLATFORM)
add_executable(effects_probe effects_probe.cpp)
target_link_libraries(effects_probe PRIVATE PkgConfig::NIMBO_PLATFORM)
EOF
  env -u PKG_CONFIG_PATH cmake -S "$src" -B "$work/host-build" -G Ninja \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_FLAGS="$sanflags" -DCMAKE_EXE_LINKER_FLAGS="$sanflags" \
    >"$work/host-configure.log" 2>&1 || { cat "$work/host-configure.log"; fail "the host does not configure"; }
  cmake --build "$work/host-build" >"$work/host-build.log" 2>&1 ||
    { cat "$work/host-build.log"; fail "the host does not build"; }
  if grep -q -- "$source" "$work/host-build/build.ninja"; then
    fail "the host's build reaches into the source tree"
  fi
}

host_journey() {
  build_host
  local root
  root=$("$work/host-build/data_root")
  [ "$root" = "$prefix/share/nimbo" ] || fail "the installed platform looks for its data in \"$root\""
  # The installed media layer finds libLorisAI and its model for the camera.
  local effects
  effects=$(env -u NIMBO_RTC_EFFECTS_DIR NIMBO_RTC_BACKEND=fake "$work/host-build/effects_probe")
  [ "$effects" = 0 ] || fail "the installed media layer refuses the camera's blur ($effects)"

  mkfifo "$work/in" "$work/out"
  "$cloudsim" --meeting --stop-on-eof <"$work/in" >"$work/out" 2>"$work/cloudsim.err" &
  sim=$!
  exec 7>"$work/in" 8<"$work/out"
  declare -A got=()
  local line
  while IFS= read -r -t 60 line <&8; do
    [ "$line" = ready ] && break
    case $line in *=*) got[${line%%=*}]=${line#*=} ;; esac
  done
  # The rest of what cloudsim says goes to a file, so it never blocks.
  cat <&8 >"$work/cloudsim.out" &
  exec 8<&-
  local key
  for key in ca_file meeting_uuid member_uuid meeting_token meeting_domain meeting_api_url \
             meeting_api_signing_key meeting_api_key meeting_api_secret it_monitor_url \
             it_monitor_salt resolve; do
    [ -n "${got[$key]:-}" ] || { cat "$work/cloudsim.err"; fail "cloudsim gave no $key"; }
  done

  mkdir -p "$work/home"
  # Under the address checker WebEngine's own sized deletes and leaks are
  # left out, as in the web view's tests (the example has no hook for them).
  if [ -n "$sanflags" ]; then
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}new_delete_type_mismatch=0:detect_leaks=0"
  fi
  local out=$work/host.out
  local rc=0
  (cd "$work" && env -u LD_LIBRARY_PATH HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" \
    XDG_STATE_HOME="$work/home/state" XDG_CACHE_HOME="$work/home/cache" \
    QT_QPA_PLATFORM=offscreen NIMBO_RTC_BACKEND=fake NIMBO_RTC_TEST_DEVICES=1 \
    NIMBO_CA_FILE="${got[ca_file]}" NIMBO_RESOLVE="${got[resolve]}" \
    NIMBO_MEETING_API_URL="${got[meeting_api_url]}" \
    NIMBO_MEETING_API_SIGNING_KEY="${got[meeting_api_signing_key]}" \
    NIMBO_MEETING_API_KEY="${got[meeting_api_key]}" NIMBO_MEETING_API_SECRET="${got[meeting_api_secret]}" \
    NIMBO_IT_MONITOR_URL="${got[it_monitor_url]}" NIMBO_IT_MONITOR_SALT="${got[it_monitor_salt]}" \
    timeout 240 "$work/host-build/host" "${got[meeting_uuid]}" "${got[member_uuid]}" \
      "${got[meeting_token]}" "${got[meeting_domain]}") >"$out" 2>"$work/host.err" || rc=$?
  if [ "$rc" != 0 ] || ! grep -qx joined "$out" ||
     ! grep -qE "^member [0-9a-f-]{36} [^ ]+ event [0-8]$" "$out" || ! grep -qx left "$out"; then
    echo "--- host (exit $rc):"; cat "$out"; echo "--- host's errors:"; tail -50 "$work/host.err"
    fail "the host did not join, read a member and leave"
  fi
  cat "$out"
}

case $what in
  program) program_checks ;;
  host) host_journey ;;
  *) fail "program or host, not \"$what\"" ;;
esac
