#!/usr/bin/env bash
# Packages and checks what an integrator installs, from builds already made
# (by scripts/test.sh: build/plain for amd64, build/armhf for armhf):
#  1. cmake --install of the native build into a staging root; the example
#     host built out of tree against it twice (find_package, pkg-config) and
#     run on a private root; the installed library's exports checked.
#  2. Debian packages (libcalvetta1, libcalvetta-dev, calvetta-sim,
#     calvetta-sim-dev) of each build made with CPack and checked with
#     dpkg-deb (contents, architecture, dependencies, the symbols and trigger
#     control files) and with lintian (no error, no warning).
#  3. The packages of each architecture installed with dpkg into a scratch
#     root; the example host and the bring-up program of docs/API.md (its
#     code, CMakeLists.txt and pkg-config command copied from the reference)
#     built against them both ways and run (armhf: cross-built, run under
#     qemu-user). Without an armhf build the run fails and says why.
#   package.sh [NATIVE_BUILD [ARMHF_BUILD]]
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
native=${1:-build/plain}
armhf=${2:-build/armhf}
work=build/package
rm -rf "$work"
mkdir -p "$work"
flags="-Wall -Wextra -Werror"

fail() { echo "package check failed: $*"; exit 1; }
[ -d "$armhf" ] || fail "no armhf build in $armhf (scripts/test-arm.sh makes it): the armhf packages cannot be checked"
soversion=$(sed -n 's/^set(CALVETTA_SOVERSION \([0-9]*\))$/\1/p' CMakeLists.txt)
libpkg=libcalvetta$soversion

# ---- 1. install and the example host, both ways ----
echo "== install into a staging root =="
stage=$PWD/$work/stage
DESTDIR=$stage cmake --install "$native" >/dev/null
multiarch=$(gcc -print-multiarch)
libdir=$stage/usr/lib/$multiarch
[ -f "$libdir/libcalvetta.so" ] || fail "no libcalvetta.so in $libdir"
bash tests/check_exports.sh "$libdir/libcalvetta.so" docs/API.md || fail "installed library exports"
[ "$(readelf -d "$libdir/libcalvetta.so" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')" = "libcalvetta.so.$soversion" ] ||
  fail "SONAME"
# pkg-config of an installed root: plain flags, the root added by the sysroot.
pcflags=$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs calvetta | sed "s/ *$//")
[ "$pcflags" = "-I/usr/include/calvetta -lcalvetta" ] || fail "pkg-config --cflags --libs calvetta gives: $pcflags"

build_example() {  # name, extra cmake arguments...
  local name=$1
  shift
  cmake -S examples/host -B "$work/$name" -DCMAKE_CXX_FLAGS="$flags" "$@" >/dev/null
  cmake --build "$work/$name" >/dev/null
}
# The bring-up program of the reference, its CMakeLists.txt and its pkg-config
# command, each the code block after its marker line.
doc_block() {  # name
  awk -v m="<!-- bring-up example: $1 -->" '$0 == m {on = 1; next} on && /^```/ {if (fence++) exit; next} on' docs/API.md
}
bringup_dir=$PWD/$work/bringup-src
mkdir -p "$bringup_dir"
doc_block bringup.cpp >"$bringup_dir/bringup.cpp"
doc_block CMakeLists.txt >"$bringup_dir/CMakeLists.txt"
bringup_pkgconfig=$(doc_block pkg-config)
grep -q 'int main' "$bringup_dir/bringup.cpp" && grep -q 'add_executable' "$bringup_dir/CMakeLists.txt" &&
  grep -q '^c++ .*pkg-config' <<<"$bringup_pkgconfig" || fail "the bring-up example of docs/API.md is incomplete"

# bringup NAME ROOT_LIBDIR CXX [RUNNER] [cmake arguments...]: the reference's
# program built both ways against an installed root (PKG_CONFIG_SYSROOT_DIR,
# CMAKE_PREFIX_PATH) and run on a private file root.
bringup() {
  local name=$1 rootlib=$2 cxx=$3 runner=$4 root=${2%/usr/lib/*}
  shift 4
  echo "== bring-up example of the reference ($name): find_package =="
  cmake -S "$bringup_dir" -B "$work/bringup-$name" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_PREFIX_PATH="$root/usr" "$@" \
    >/dev/null
  cmake --build "$work/bringup-$name" >/dev/null
  LD_LIBRARY_PATH="$rootlib:$rootlib/calvetta-sim" bash examples/host/run-example.sh "$work/bringup-$name/bringup" data \
    $runner
  echo "== bring-up example of the reference ($name): pkg-config =="
  mkdir -p "$work/bringup-$name-pc"
  (cd "$work/bringup-$name-pc" && cp "$bringup_dir/bringup.cpp" . &&
   PKG_CONFIG_SYSROOT_DIR=$root PKG_CONFIG_LIBDIR=$rootlib/pkgconfig:/usr/lib/${rootlib##*/}/pkgconfig:/usr/share/pkgconfig \
     bash -euc "${bringup_pkgconfig/#c++ /$cxx $flags }") || fail "the reference's pkg-config command ($name)"
  LD_LIBRARY_PATH="$rootlib:$rootlib/calvetta-sim" bash examples/host/run-example.sh "$work/bringup-$name-pc/bringup" data \
    $runner
}

echo "== example host: find_package =="
build_example example-cmake -DCMAKE_PREFIX_PATH="$stage/usr"
LD_LIBRARY_PATH="$libdir" bash examples/host/run-example.sh "$work/example-cmake/example-host" data
echo "== example host: pkg-config =="
PKG_CONFIG_SYSROOT_DIR=$stage PKG_CONFIG_PATH="$libdir/pkgconfig" build_example example-pkgconfig -DEXAMPLE_FIND=pkgconfig
LD_LIBRARY_PATH="$libdir" bash examples/host/run-example.sh "$work/example-pkgconfig/example-host" data

# ---- 2. Debian packages ----
debs_of() {  # build dir -> directory of its packages
  local dir=$1 out=$work/debs-$(basename "$1")
  (cd "$dir" && cpack -G DEB -B "$src/$out" >/dev/null) || fail "cpack in $dir"
  echo "$out"
}

# check_debs DIR ARCH MULTIARCH
check_debs() {
  local dir=$1 arch=$2 triplet=$3 deb
  for pkg in "$libpkg" libcalvetta-dev calvetta-sim calvetta-sim-dev libcalvetta-onvif1; do
    deb=$(ls "$dir"/${pkg}_*_"$arch".deb 2>/dev/null) || fail "no $pkg package for $arch"
    [ "$(dpkg-deb -f "$deb" Package)" = "$pkg" ] || fail "$deb: package name"
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "$deb: architecture"
  done
  local lib dev sim simdev onvif
  lib=$(ls "$dir/${libpkg}"_*_"$arch".deb) dev=$(ls "$dir"/libcalvetta-dev_*_"$arch".deb)
  sim=$(ls "$dir"/calvetta-sim_*_"$arch".deb) simdev=$(ls "$dir"/calvetta-sim-dev_*_"$arch".deb)
  onvif=$(ls "$dir"/libcalvetta-onvif1_*_"$arch".deb)
  [ "$(dpkg-deb -c "$onvif" | awk '$1 !~ /^d/ {print $6}' | sort | tr '\n' ' ')" = \
    "./usr/lib/$triplet/libcalvetta_onvif.so.1 ./usr/lib/$triplet/libcalvetta_onvif.so.1.0 ./usr/share/doc/libcalvetta-onvif1/changelog.gz ./usr/share/doc/libcalvetta-onvif1/copyright " ] ||
    fail "libcalvetta-onvif1 holds more or other than the ONVIF library and its copyright and changelog"
  dpkg-deb -f "$lib" Depends | grep -q 'libtinyxml2.6.2v5' || fail "$libpkg does not depend on libtinyxml2.6.2v5"
  dpkg-deb -f "$dev" Depends | grep -q 'libtinyxml-dev' || fail "libcalvetta-dev does not depend on libtinyxml-dev"
  dpkg-deb -f "$sim" Depends | grep -q 'libcalvetta-dev' && fail "calvetta-sim depends on libcalvetta-dev"
  [ "$(dpkg-deb -c "$lib" | awk '$1 !~ /^d/ {print $6}' | sort | tr '\n' ' ')" = \
    "./usr/lib/$triplet/libcalvetta.so.$soversion ./usr/lib/$triplet/libcalvetta.so.$soversion.0 ./usr/share/doc/$libpkg/changelog.gz ./usr/share/doc/$libpkg/copyright " ] ||
    fail "$libpkg holds more or other than the library and its copyright and changelog"
  # The control files: the symbols file of this architecture, the ldconfig trigger.
  local control=$work/control-$arch
  rm -rf "$control"
  dpkg-deb -e "$lib" "$control"
  head -1 "$control/symbols" | grep -qx "libcalvetta.so.$soversion $libpkg #MINVER#" || fail "$libpkg: symbols file"
  [ "$(grep -c '@Base' "$control/symbols")" -gt 100 ] || fail "$libpkg: symbols file holds no symbols"
  grep -qx 'activate-noawait ldconfig' "$control/triggers" || fail "$libpkg: no ldconfig trigger"
  local devfiles
  devfiles=$(dpkg-deb -c "$dev" | awk '{print $6}')
  for want in ./usr/include/calvetta/ISensorController.h ./usr/include/calvetta/platform/NorvFile.h \
              ./usr/include/calvetta/platform/SensorHostNeeds.h ./usr/lib/$triplet/pkgconfig/calvetta.pc \
              ./usr/lib/$triplet/libcalvetta.so ./usr/lib/$triplet/cmake/calvetta/calvettaConfig.cmake \
              ./usr/lib/$triplet/cmake/calvetta/calvettaConfigVersion.cmake \
              ./usr/share/doc/libcalvetta-dev/examples/host/main.cpp; do
    grep -qxF "$want" <<<"$devfiles" || fail "libcalvetta-dev lacks $want"
  done
  grep -Eq 'IaSim|NorvFileRoot|RecordingVideoModule|norvhost|calvetta-sim' <<<"$devfiles" &&
    fail "libcalvetta-dev carries stand-in files"
  local simfiles
  simfiles=$(dpkg-deb -c "$sim" | awk '{print $6}')
  for want in ./usr/bin/sensor-sim ./usr/bin/sensor-lint ./usr/lib/$triplet/calvetta-sim/libnorvhost.so \
              ./usr/lib/$triplet/calvetta-sim/libiasim.so ./usr/share/calvetta/profiles/dual/profile.ini \
              ./usr/share/man/man1/sensor-sim.1.gz ./usr/share/man/man1/sensor-lint.1.gz; do
    grep -qxF "$want" <<<"$simfiles" || fail "calvetta-sim lacks $want"
  done
  grep -q '^./usr/include/' <<<"$simfiles" && fail "calvetta-sim carries headers"
  local simdevfiles
  simdevfiles=$(dpkg-deb -c "$simdev" | awk '{print $6}')
  for want in ./usr/include/calvetta-sim/platform/IaSim.h ./usr/lib/$triplet/pkgconfig/calvetta-sim.pc \
              ./usr/lib/$triplet/cmake/calvetta-sim/calvetta-simConfig.cmake; do
    grep -qxF "$want" <<<"$simdevfiles" || fail "calvetta-sim-dev lacks $want"
  done
  echo "lintian ($arch):"
  lintian --fail-on error,warning "$lib" "$dev" "$sim" "$simdev" "$onvif" || fail "lintian reports on the $arch packages"
  echo "packages of $arch: $(cd "$dir" && ls *.deb | tr '\n' ' ')"
}

# install_debs DIR ARCH -> scratch root with the packages installed by dpkg
install_debs() {
  local dir=$1 arch=$2 root=$PWD/$work/root-$2
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status"
  [ "$arch" = "$(dpkg --print-architecture)" ] || dpkg --root="$root" --add-architecture "$arch"
  # The scratch root holds no distribution: its dependencies are the host's.
  dpkg --root="$root" --force-depends --force-script-chrootless -i "$dir"/*_"$arch".deb >"$work/dpkg-$arch.log" 2>&1 ||
    { cat "$work/dpkg-$arch.log"; fail "dpkg -i for $arch"; }
  dpkg --root="$root" -s "$libpkg:$arch" >/dev/null || fail "$libpkg:$arch not installed"
  echo "$root"
}

echo "== Debian packages: $(dpkg --print-architecture) =="
native_debs=$(debs_of "$native")
check_debs "$native_debs" "$(dpkg --print-architecture)" "$multiarch"
root=$(install_debs "$native_debs" "$(dpkg --print-architecture)")
build_example example-deb -DCMAKE_PREFIX_PATH="$root/usr"
LD_LIBRARY_PATH="$root/usr/lib/$multiarch" bash examples/host/run-example.sh "$work/example-deb/example-host" data
bringup "$(dpkg --print-architecture)" "$root/usr/lib/$multiarch" c++ ""

echo "== Debian packages: armhf =="
arm_debs=$(debs_of "$armhf")
check_debs "$arm_debs" armhf arm-linux-gnueabihf
root=$(install_debs "$arm_debs" armhf)
build_example example-deb-armhf -DCMAKE_TOOLCHAIN_FILE="$src/cmake/armhf-toolchain.cmake" \
              -DCMAKE_PREFIX_PATH="$root/usr"
LD_LIBRARY_PATH="$root/usr/lib/arm-linux-gnueabihf" \
  bash examples/host/run-example.sh "$work/example-deb-armhf/example-host" data qemu-arm
bringup armhf "$root/usr/lib/arm-linux-gnueabihf" arm-linux-gnueabihf-g++ qemu-arm \
        -DCMAKE_TOOLCHAIN_FILE="$src/cmake/armhf-toolchain.cmake"
echo "package checks passed: amd64 and armhf (install, example hosts, bring-up example, contents, lintian)"
