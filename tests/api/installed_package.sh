#!/usr/bin/env bash
# The library as users get it: installed with `cmake --install` into a
# temporary prefix, then programs built against that prefix alone and run
# against the simulated fabric. One step per CTest test (tests/api/CMakeLists.txt):
#
#   installed_package.sh install   <build tree> <prefix> <version> [further file name ...]
#   installed_package.sh c-walk    <prefix> <work> <control socket> <scenario folder> <release>
#   installed_package.sh pkgconfig <prefix> <work> <control socket> <scenario folder> <fabricsim>
#   installed_package.sh cmake     <prefix> <work> <control socket> <scenario folder> <fabricsim>
#   installed_package.sh interpose <prefix> <work> <control socket> <scenario folder> <interposers.c>
#   installed_package.sh inventory <prefix> <work> <control socket> <demo scenario> <fabricsim>
#   installed_package.sh examples  <prefix> <work> <control socket> <demo scenario> <fabricsim>
#
# CC names the C compiler (default cc), CXX the C++ one (default c++). Only
# the prefix's pkg-config file or CMake package tells the builds where the
# header and the library are.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
cc=${CC:-cc}
cxx=${CXX:-c++}
step=${1:?step}
shift

fail() { echo "FAILED: $*" >&2; exit 1; }

# The environment of a program built against the prefix: its pkg-config file,
# and its library found by the loader without a run path.
use_prefix() {
  local prefix=$1
  local pcdir
  pcdir=$(dirname "$(find "$prefix" -name tenixapi.pc -print -quit)")
  [ -d "$pcdir" ] || fail "no tenixapi.pc under $prefix"
  export PKG_CONFIG_PATH=$pcdir
  export LD_LIBRARY_PATH=$(dirname "$pcdir")
}

# Loads a scenario for the run (unloaded when the script ends): sets block
# and first, the address of its first switch.
load_scenario() {
  local fabricsim=$1 control=$2 scenario=$3 answer
  answer=$("$fabricsim" ctl --control "$control" loadfile "$scenario" keep) || fail "loading $scenario: $answer"
  block=$(awk '{print $2}' <<<"$answer")
  first=$(awk '{print $3}' <<<"$answer")
  trap '"$fabricsim" ctl --control "$control" unload '"$block"' >/dev/null' EXIT
}

# Runs discover against the two-fabric scenario, loaded for the run, and
# checks that it lists both fabrics.
run_discover() {
  local program=$1 control=$2 scenarios=$3 fabricsim=$4
  local out
  load_scenario "$fabricsim" "$control" "$scenarios/two_fabrics.scn"
  out=$("$program" admin password "127.0.$block.11" "127.0.$block.1") || fail "$program: $out"
  echo "$out"
  grep -q '^2 fabric(s)' <<<"$out" || fail "discover did not list two fabrics"
  grep -q '^fabric 0009100000051e000a00' <<<"$out" || fail "the red fabric is missing"
  grep -q '^fabric 0009200000051e000b00' <<<"$out" || fail "the blue fabric is missing"
}

case "$step" in
  install)
    build=$1 prefix=$2 version=$3
    shift 3
    rm -rf "$prefix"
    cmake --install "$build" --prefix "$prefix" >/dev/null
    [ -f "$prefix/include/orvane/orvapi.h" ] || fail "header not installed"
    lib=$(find "$prefix" -name "libtenixapi.so.$version" -print -quit)
    [ -n "$lib" ] || fail "libtenixapi.so.$version not installed"
    libdir=$(dirname "$lib")
    major=${version%%.*}
    [ "$(readlink "$libdir/libtenixapi.so.$major")" = "libtenixapi.so.$version" ] || fail "no link libtenixapi.so.$major"
    [ "$(readlink "$libdir/libtenixapi.so")" = "libtenixapi.so.$major" ] || fail "no link libtenixapi.so"
    readelf -d "$lib" | grep -q "Library soname: \[libtenixapi.so.$major\]" || fail "soname is not libtenixapi.so.$major"
    [ -z "$(find "$prefix" -name '*.a')" ] || fail "a static library was installed: $(find "$prefix" -name '*.a')"
    [ -f "$libdir/cmake/tenixapi/tenixapiConfig.cmake" ] || fail "CMake package not installed"
    for name in "$@"; do
      [ -n "$(find "$prefix" -name "$name" -print -quit)" ] || fail "$name not installed"
    done
    # The installed library exports the functions of exports.list (its C and
    # its C++ names), nothing else.
    listed=$(awk '/^\[/ { keep = ($1 == "[exported]" || $1 == "[exported-c++]"); next } keep' "$here/exports.list" |
      sed 's/#.*//; /^[[:space:]]*$/d' | tr -d ' \t' | sort)
    exported=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort)
    [ "$listed" = "$exported" ] ||
      fail "the exports of $lib differ from exports.list: $(diff <(echo "$listed") <(echo "$exported") | grep '^[<>]' | head -20 | tr '\n' ' ')"
    use_prefix "$prefix"
    [ "$(pkg-config --modversion tenixapi)" = "$version" ] || fail "tenixapi.pc has another version"
    echo "installed into $prefix: $(cd "$prefix" && find . -type f -o -type l | sort | tr '\n' ' ')"
    ;;

  c-walk)
    prefix=$1 work=$2 control=$3 scenarios=$4 release=$5
    use_prefix "$prefix"
    rm -rf "$work" && mkdir -p "$work"
    # The header must be plain C; the walk and its control-channel helper use
    # POSIX besides.
    # shellcheck disable=SC2046
    "$cc" -std=c99 -pedantic -Wall -Wextra -Werror -D_POSIX_C_SOURCE=200809L -o "$work/api_walk" \
      "$here/api_walk.c" "$here/sim_control.c" $(pkg-config --cflags --libs tenixapi)
    "$work/api_walk" "$control" "$scenarios" "$release" "$work"
    # The C++ part of the header, against the library's C++ names.
    # shellcheck disable=SC2046
    "$cxx" -std=c++17 -Wall -Wextra -Werror -o "$work/api_walk_cxx" "$here/api_walk_cxx.cpp" \
      $(pkg-config --cflags --libs tenixapi)
    "$work/api_walk_cxx"
    ;;

  pkgconfig)
    prefix=$1 work=$2 control=$3 scenarios=$4 fabricsim=$5
    use_prefix "$prefix"
    rm -rf "$work" && mkdir -p "$work"
    # shellcheck disable=SC2046
    "$cc" -o "$work/discover" "$top/examples/discover.c" $(pkg-config --cflags --libs tenixapi)
    run_discover "$work/discover" "$control" "$scenarios" "$fabricsim"
    ;;

  cmake)
    prefix=$1 work=$2 control=$3 scenarios=$4 fabricsim=$5
    rm -rf "$work"
    # The run path CMake gives the program finds the library: no loader path.
    CC=$cc cmake -S "$top/examples" -B "$work" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
    cmake --build "$work" >/dev/null
    run_discover "$work/discover" "$control" "$scenarios" "$fabricsim"
    ;;

  interpose)
    prefix=$1 work=$2 control=$3 scenarios=$4 interposers=$5
    use_prefix "$prefix"
    rm -rf "$work" && mkdir -p "$work"
    # shellcheck disable=SC2046
    "$cc" -rdynamic -D_POSIX_C_SOURCE=200809L -o "$work/interpose" "$here/interpose.c" "$here/sim_control.c" \
      "$interposers" $(pkg-config --cflags --libs tenixapi)
    "$work/interpose" "$control" "$scenarios"
    ;;

  inventory)
    prefix=$1 work=$2 control=$3 scenario=$4 fabricsim=$5
    use_prefix "$prefix"
    rm -rf "$work" && mkdir -p "$work"
    # shellcheck disable=SC2046
    "$cc" -std=c99 -pedantic -Wall -Wextra -Werror -D_POSIX_C_SOURCE=200809L -o "$work/inventory" \
      "$top/examples/inventory.c" $(pkg-config --cflags --libs tenixapi)
    load_scenario "$fabricsim" "$control" "$scenario"
    red=$first
    out=$("$work/inventory" admin password "$red") || fail "inventory: $out"
    echo "$out"
    # Three switches; red one's ports by type; its hosts and storage as
    # N-ports, nodes and devices.
    [ "$(grep -c '^  switch ' <<<"$out")" = 3 ] || fail "not three switches"
    grep -q '^  port  0 of [0-9a-f]*: E_Port (323)' <<<"$out" || fail "no E_Port"
    grep -q '^  switch red one .*, principal (566, state 561)$' <<<"$out" || fail "red one is not the online principal"
    grep -q '^  switch red two .*, online (567, state 561)$' <<<"$out" || fail "red two is not online"
    grep -q '^  switch red three .*, not online (568, state 562)$' <<<"$out" || fail "red three is not the offline one"
    grep -q '^  port  1 of [0-9a-f]*: F_Port (321), enabled, attached 001a210000e08b0a0101$' <<<"$out" ||
      fail "red one's F_Port with its host"
    grep -q '^  port  3 of [0-9a-f]*: port (320)' <<<"$out" || fail "red one's port without a type"
    grep -q '^  N-port 50:06:0e:80:0a:01:02:00 ' <<<"$out" || fail "the storage N-port"
    grep -q '^  node 20:00:00:e0:8b:0a:02:01 "red-b"' <<<"$out" || fail "red two's host node"
    [ "$(grep -c '^  device ' <<<"$out")" = 3 ] || fail "not three devices"
    ;;

  examples)
    prefix=$1 work=$2 control=$3 scenario=$4 fabricsim=$5
    use_prefix "$prefix"
    rm -rf "$work" && mkdir -p "$work"
    for example in zoning thresholds; do
      # shellcheck disable=SC2046
      "$cc" -std=c99 -pedantic -Wall -Wextra -Werror -o "$work/$example" "$top/examples/$example.c" \
        $(pkg-config --cflags --libs tenixapi)
    done
    load_scenario "$fabricsim" "$control" "$scenario"
    red=$first
    out=$("$work/zoning" admin password "$red") || fail "zoning: $out"
    echo "$out"
    grep -q '^in effect: demo_cfg$' <<<"$out" || fail "the zone set is not in effect"
    grep -q '^  zone demo_zone (type 1): 0014[0-9a-f]* 0016[0-9a-f]*$' <<<"$out" || fail "the zone lacks its alias and member"
    grep -q '^GetSingleObject deleted zone  *-21$' <<<"$out" || fail "the deleted zone is still there"
    out=$("$work/thresholds" admin password "$red" 7 70) || fail "thresholds: $out"
    echo "$out"
    grep -q '^  class 2 area 11: custom 7\.\.70 ' <<<"$out" || fail "the boundaries did not change"
    ;;

  *)
    sed -n '2,16p' "$0"
    exit 2
    ;;
esac
