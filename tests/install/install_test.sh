#!/usr/bin/env bash
# Installs the build into a fresh folder outside the build tree and uses it
# as someone outside the tree would.
#
#   program: the layout is complete, every installed binary resolves its
#            libraries inside the install (the tree's) or from the system,
#            the program prints its version from there, the platform finds
#            the program's data in the install, and the desktop entry names
#            the installed program, its version and an installed icon;
#            no seam for tests (*testing.h) is installed.
#            The entry and the AppStream metainfo pass Debian's validators,
#            and the entry starts the program through PATH from a moved
#            prefix. No installed file holds the build or source folder
#            outside the binaries' debug information.
#   exports: every installed library has a versioned SONAME and exports
#            none of an outside library's names; each exported C function
#            or datum is declared in an installed header, and each C++
#            function, class or datum is named in one.
#   headers: every installed header compiles alone with -Wall -Wextra
#            -Werror, with the flags pkg-config gives.
#   host:    README's host example, built with CMake and pkg-config against
#            the installed files only, joins cloudsim's demo meeting
#            offscreen on the fake media backend, reads a member and leaves.
#   checker: the C++ part of the exports check on a small library of its
#            own (nothing is installed): what it lets pass, what it names.
#
# usage: install_test.sh program|exports|headers|host|checker <build dir> <source dir> <cloudsim>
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
if [ "$what" != checker ]; then
  cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "install failed"; }
fi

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
           include/QenMeetingUISDK/QMMultiProjectorWindowController.h include/QenMeetingUISDK/QMSDKFunctions.h \
           include/loris/personseg.h \
           include/nimbo/uikit/application.h include/nimbo/foundation/queue.h \
           lib/pkgconfig/QenMeetingUISDK.pc lib/pkgconfig/LorisAI.pc lib/pkgconfig/nimbo-platform.pc \
           share/LorisAI/selfie_segmentation.model share/applications/org.nimbo.Nimbo_Qen_Mac.desktop \
           "share/nimbo/app/shell/ui/resources/登录界面.gif" share/nimbo/app/shell/util/resources/MeetingError.plist; do
    [ -s "$prefix/$f" ] || fail "$f is not installed"
  done
  # The libraries' seams for tests stay in the tree.
  f=$(cd "$prefix" && find include -name '*testing.h' | head -1)
  [ -z "$f" ] || fail "$f, a seam for tests, is installed"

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
  [[ $'\n'$(resolved "$prefix/lib/libQenMeetingUISDK.so") == *$'\n'"libnimbo_uikit.so."[0-9]*" $prefix/lib/"* ]] ||
    fail "libQenMeetingUISDK.so does not load the installed window kit"
  # A host's meetings have real media: the webrtcbin backend of the install
  # and GStreamer's webrtc library of the system.
  [[ $'\n'$(resolved "$prefix/lib/libQenMeetingUISDK.so") == *$'\n'"libnimbo_rtc_gst.so."[0-9]*" $prefix/lib/"* ]] ||
    fail "libQenMeetingUISDK.so does not load the installed webrtcbin backend"
  [[ $(resolved "$prefix/lib/libQenMeetingUISDK.so") == *"libgstwebrtc-1.0.so"* ]] ||
    fail "libQenMeetingUISDK.so does not load GStreamer's webrtc library"

  # The version, from the install folder with nothing of the build around.
  local version
  version=$(cd / && env -i PATH=/usr/bin:/bin HOME="$work" "$prefix/bin/Nimbo_Qen_Mac" --version) ||
    fail "--version failed"
  [[ $version =~ ^Nimbo_Qen_Mac\ V[0-9.]+\.[0-9]{8}$ ]] || fail "--version printed \"$version\""

  # The desktop entry: the program as PATH finds it, its version and icon;
  # it and the metainfo pass the validators a distribution runs.
  local id=org.nimbo.Nimbo_Qen_Mac
  local entry=$prefix/share/applications/$id.desktop
  local metainfo=$prefix/share/metainfo/$id.metainfo.xml
  desktop-file-validate "$entry" || fail "desktop-file-validate refuses the entry"
  appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli refuses the metainfo"
  appstream-util validate --nonet "$metainfo" || fail "appstream-util refuses the metainfo"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch the entry"
  grep -qx "Name=Nimbo_Qen_Mac" "$entry" || fail "the entry has no name"
  local exec tryexec
  exec=$(sed -n 's/^Exec=//p' "$entry")
  tryexec=$(sed -n 's/^TryExec=//p' "$entry")
  [ "$exec" = Nimbo_Qen_Mac ] && [ "$tryexec" = Nimbo_Qen_Mac ] ||
    fail "the entry's Exec \"$exec\" and TryExec \"$tryexec\" are not the program's name"
  local shown icon
  shown=$(sed -n 's/^X-Nimbo-Version=//p' "$entry")
  [ -n "$shown" ] && [[ $version == "Nimbo_Qen_Mac V$shown."* ]] ||
    fail "the entry's version \"$shown\" is not the program's \"$version\""
  grep -q "<release version=\"$shown\" date=\"[0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}\"/>" "$metainfo" ||
    fail "the metainfo's release is not the program's version $shown"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  # In the theme for the desktop, beside the data for the program's windows.
  for dir in share/icons share/nimbo/app/shell/resources; do
    for size in 48x48 128x128 256x256; do
      [ "$(head -c 8 "$prefix/$dir/hicolor/$size/apps/$icon.png" | od -An -tx1 | tr -d ' \n')" = \
        89504e470d0a1a0a ] || fail "no $size PNG icon \"$icon\" in $dir/hicolor"
    done
  done

  # The prefix moved elsewhere: the entry's program is found through PATH
  # and runs from there.
  local moved=$work/moved/usr
  mkdir -p "$work/moved"
  mv "$prefix" "$moved"
  local found
  found=$(cd / && env -i PATH="$moved/bin:/usr/bin:/bin" HOME="$work" sh -c "command -v $tryexec") ||
    fail "TryExec $tryexec is not found through PATH"
  [ "$found" = "$moved/bin/Nimbo_Qen_Mac" ] || fail "TryExec finds $found"
  version=$(cd / && env -i PATH="$moved/bin:/usr/bin:/bin" HOME="$work" $exec --version) ||
    fail "the entry's Exec fails from the moved prefix"
  [[ $version =~ ^Nimbo_Qen_Mac\ V ]] || fail "from the moved prefix --version printed \"$version\""
  mv "$moved" "$prefix"

  # No build or source folder in an installed file, outside the binaries'
  # debug information. A sanitizer's build is no shipped one: its checker
  # names each global's source file.
  local file copy folder
  mkdir -p "$work/stripped"
  [ -n "$sanflags" ] || while IFS= read -r -d '' file; do
    copy=$file
    if [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' \n')" = 7f454c46 ]; then
      copy=$work/stripped/$(basename "$file")
      objcopy --strip-debug "$file" "$copy" || fail "objcopy cannot read $file"
    fi
    for folder in "$(cd "$build" && pwd -P)" "$(cd "$source" && pwd -P)" "$(cd "$build" && pwd)" "$(cd "$source" && pwd)"; do
      if grep -qF -- "$folder" "$copy"; then
        fail "${file#"$prefix"/} holds the path $folder: $(grep -aoF -- "$folder" "$copy" | head -1)$(strings -n 8 "$copy" | grep -F -- "$folder" | head -2 | tr '\n' ' ')"
      fi
    done
    [ "$copy" = "$file" ] || rm -f "$copy"
  done < <(find "$prefix" -type f -print0)

  # LorisAI's pkg-config variable names its installed model.
  [ "$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --variable=model LorisAI)" -ef \
    "$prefix/share/LorisAI/selfie_segmentation.model" ] || fail "LorisAI.pc does not name the model"
}

# The names outside libraries' code goes by, as nm -DC prints them: a
# library of the tree that exports one hands its copy of that code to every
# process that loads it.
outside='(asio|websocketpp|boost|Poco|google::protobuf|nlohmann|cv|icu(_[0-9]+)?|QtPrivate|Q(String|ByteArray|List|ArrayDataPointer|WeakPointer|SharedPointer|Pointer|Map|Hash|Variant|MetaType|Flags|Object))(<[^ ]*>)?::'

# "<name> <demangled>" for each C++ symbol a library defines for others:
# the function's own name for a function or member (the class's for a
# constructor, destructor or operator, or for a member moc writes, which
# Q_OBJECT or Q_GADGET declares without naming it), the class's for type
# information, a vtable or a thunk; template arguments, parameters, lambdas
# and ABI tags left out.
cxx_export_names() {
  nm -D --defined-only "$1" | awk '$3 ~ /^_Z/ { print $3 }' | c++filt >"$work/demangled"
  sed -E \
    -e 's/^(typeinfo name for|typeinfo for|vtable for|VTT for|construction vtable for|guard variable for|non-virtual thunk to|virtual thunk to|covariant return thunk to|TLS init function for|TLS wrapper function for) //' \
    -e 's/operator(\(\)|[^(]*)\(/operator(/g' \
    -e ':a' -e 's/<[^<>]*>|\([^()]*\)|\{[^{}]*\}|\[[^][]*\]//g' -e 'ta' \
    -e 's/( const| volatile| &&| &)+$//' -e 's/.* //' "$work/demangled" |
    awk -F'::' '{ w = "?"; for (i = NF; i > 0; i--) if ($i != "" && $i !~ /^operator/) { w = $i; break }
                  if (i > 1 && w ~ /^(metaObject|qt_metacall|qt_metacast|qt_static_metacall|staticMetaObject)$/) w = $(i - 1)
                  sub(/^~/, "", w); print w }' | paste - "$work/demangled"
}

# The C++ exports of library $1 whose names are no word of the list $2
# (header_words), demangled, one a line.
undeclared_cxx_exports() {
  cxx_export_names "$1" | awk -F'\t' 'NR == FNR { known[$1] = 1; next } !($1 in known) { print $2 }' "$2" -
}

# The words of the headers under folder $1, one a line.
header_words() {
  grep -rhowE '[A-Za-z_][A-Za-z0-9_]*' "$1" | sort -u
}

export_checks() {
  local lib real soname name count bad
  local -a libs=()
  for lib in "$prefix"/lib/lib*.so; do libs+=("$lib"); done
  [ ${#libs[@]} -ge 20 ] || fail "only ${#libs[@]} libraries are installed"
  for lib in "${libs[@]}"; do
    name=$(basename "$lib")
    real=$(readlink -f "$lib")
    soname=$(readelf -d "$real" | sed -n 's/.*(SONAME).*\[\(.*\)\]$/\1/p')
    [[ $soname =~ ^${name//./\\.}\.[0-9]+$ ]] || fail "$name has the SONAME \"$soname\", not a versioned one"
    [ "$(readlink -f "$prefix/lib/$soname")" = "$real" ] || fail "$soname is not installed beside $name"
    count=$(nm -D --defined-only "$real" | grep -cvE ' (_init|_fini|_edata|_end|__bss_start)$' || true)
    # Type information, vtables and thunks name the type they are for; a
    # template function names its return type first.
    bad=$(nm -D --defined-only -C "$real" | sed -E 's/^[0-9a-f]* *[A-Za-z] //' |
      sed -E 's/^(typeinfo name for|typeinfo for|vtable for|VTT for|construction vtable for|guard variable for|non-virtual thunk to|virtual thunk to) //' |
      grep -E "^([^ (<]+ )?$outside" | head -3 || true)
    echo "$name: $count exports"
    [ -z "$bad" ] || fail "$name exports outside libraries' code, as: $bad"
  done

  # A C function or datum a library exports is one a host can declare only
  # from an installed header.
  local sym
  while read -r name sym; do
    grep -rqw -- "$sym" "$prefix/include" || fail "$name exports $sym, which no installed header declares"
  done < <(for lib in "${libs[@]}"; do
             nm -D --defined-only "$(readlink -f "$lib")" | awk -v n="$(basename "$lib")" \
               '$3 !~ /^_Z/ && $3 !~ /^(_init|_fini|_edata|_end|__bss_start)$/ { print n, $3 }'
           done)

  # A C++ export is one whose name an installed header holds.
  header_words "$prefix/include" >"$work/header-words"
  local undeclared
  for lib in "${libs[@]}"; do
    name=$(basename "$lib")
    # The undefined-behaviour checker's vptr check exports the type
    # information of every polymorphic class: in a sanitizer's build it is no
    # part of the API.
    undeclared=$(undeclared_cxx_exports "$(readlink -f "$lib")" "$work/header-words" |
      { if [ -n "$sanflags" ]; then grep -v '^typeinfo' || true; else cat; fi; })
    if [ -n "$undeclared" ]; then
      fail "$name exports $(printf '%s\n' "$undeclared" | head -1), which no installed header declares"
    fi
  done
}

# Each installed header alone, as a host's first include.
header_checks() {
  local flags
  flags=$(env -u PKG_CONFIG_PATH PKG_CONFIG_PATH="$prefix/lib/pkgconfig" \
    pkg-config --cflags QenMeetingUISDK nimbo-platform LorisAI) || fail "pkg-config gives no flags"
  (cd "$prefix/include" && find . -name '*.h' | sed 's|^\./||' | sort) >"$work/headers"
  [ "$(wc -l <"$work/headers")" -ge 50 ] || fail "only $(wc -l <"$work/headers") headers are installed"
  export cxx flags prefix work
  # A header under include/nimbo is included as its folder names it.
  xargs -P 2 -I{} sh -c '
    h={}; name=${h#nimbo/}
    printf "#include <%s>\n" "$name" | $cxx -std=c++17 -fsyntax-only -Wall -Wextra -Werror $flags \
      -x c++ - >"$work/$(echo "$h" | tr / _).log" 2>&1 || { echo "$h"; cat "$work/$(echo "$h" | tr / _).log" | head -20; }
  ' <"$work/headers" >"$work/header-failures"
  [ ! -s "$work/header-failures" ] || { cat "$work/header-failures"; fail "installed headers do not compile alone"; }
  echo "$(wc -l <"$work/headers") headers compile alone"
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

# The C++ check on a library whose header holds a Q_OBJECT class: the
# members moc writes for it (the macro declares them, its words are not
# theirs) pass with their class; those of a class, a nested one included,
# and a function that no header names are named.
checker_checks() {
  local kit=$work/kit
  mkdir -p "$kit/include"
  cat >"$kit/include/shown.h" <<'EOF'
namespace kit {
class Shown : public QObject {
  Q_OBJECT
 public:
  void show();
};
}  // namespace kit
EOF
  # The members as moc writes them, with a stand-in for Qt's type.
  cat >"$kit/kit.cpp" <<'EOF'
struct QMetaObject {};
#define MOC_DECLARATIONS(C)                              \
  static const QMetaObject staticMetaObject;             \
  virtual const QMetaObject* metaObject() const;         \
  virtual void* qt_metacast(const char*);                \
  virtual int qt_metacall(int, int, void**);             \
  static void qt_static_metacall(C*, int, int, void**);
#define MOC_MEMBERS(C)                                                   \
  const QMetaObject C::staticMetaObject = {};                            \
  const QMetaObject* C::metaObject() const { return &staticMetaObject; } \
  void* C::qt_metacast(const char*) { return this; }                     \
  int C::qt_metacall(int, int id, void**) { return id; }                 \
  void C::qt_static_metacall(C*, int, int, void**) {}
namespace kit {
struct Shown {
  MOC_DECLARATIONS(Shown)
  void show();
  struct Inner {
    MOC_DECLARATIONS(Inner)
  };
};
struct Unnamed {
  MOC_DECLARATIONS(Unnamed)
};
MOC_MEMBERS(Shown)
MOC_MEMBERS(Shown::Inner)
MOC_MEMBERS(Unnamed)
void Shown::show() {}
int helper() { return 1; }
}  // namespace kit
EOF
  "$cxx" -std=c++17 -fPIC -shared -o "$kit/libkit.so" "$kit/kit.cpp" || fail "the small library does not build"
  header_words "$kit/include" >"$kit/words"
  undeclared_cxx_exports "$kit/libkit.so" "$kit/words" >"$kit/undeclared"
  nm -D --defined-only -C "$kit/libkit.so" | sed -E 's/^[0-9a-f]* *[A-Za-z] //' >"$kit/exports"
  local verdict export taken
  while read -r verdict export; do
    grep -qxF -- "$export" "$kit/exports" || fail "the small library does not export $export"
    if grep -qxF -- "$export" "$kit/undeclared"; then taken=undeclared; else taken=declared; fi
    [ "$taken" = "$verdict" ] || fail "the check takes $export as $taken, not $verdict"
  done <<'EOF'
declared kit::Shown::staticMetaObject
declared kit::Shown::metaObject() const
declared kit::Shown::qt_metacast(char const*)
declared kit::Shown::qt_metacall(int, int, void**)
declared kit::Shown::qt_static_metacall(kit::Shown*, int, int, void**)
declared kit::Shown::show()
declared vtable for kit::Shown
undeclared kit::Shown::Inner::staticMetaObject
undeclared kit::Shown::Inner::metaObject() const
undeclared kit::Unnamed::staticMetaObject
undeclared kit::Unnamed::metaObject() const
undeclared kit::Unnamed::qt_metacast(char const*)
undeclared kit::Unnamed::qt_metacall(int, int, void**)
undeclared kit::Unnamed::qt_static_metacall(kit::Unnamed*, int, int, void**)
undeclared vtable for kit::Unnamed
undeclared kit::helper()
EOF
  echo "the check passes moc's members of the class the header names and names the $(wc -l <"$kit/undeclared") others"
}

case $what in
  program) program_checks ;;
  exports) export_checks ;;
  headers) header_checks ;;
  host) host_journey ;;
  checker) checker_checks ;;
  *) fail "program, exports, headers, host or checker, not \"$what\"" ;;
esac
