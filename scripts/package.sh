#!/usr/bin/env bash
# Packages and checks what an integrator installs, from builds already made
# (by scripts/test.sh: build/plain for amd64, build/armhf for armhf):
#  1. cmake --install of the native build into a staging prefix; the example
#     host built out of tree against it twice (find_package, pkg-config) and
#     run on a private root; the installed library's exports checked.
#  2. Debian packages (libcalvetta, libcalvetta-dev, calvetta-sim) of each
#     build made with CPack and checked with dpkg-deb: contents, architecture,
#     dependencies.
#  3. The packages of each architecture installed with dpkg into a scratch
#     root, and the example built against them (armhf: cross-built, run under
#     qemu-user).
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

# ---- 1. install and the example host, both ways ----
echo "== install into a staging prefix =="
stage=$PWD/$work/stage
cmake --install "$native" --prefix "$stage" >/dev/null
multiarch=$(gcc -print-multiarch)
libdir=$stage/lib/$multiarch
[ -f "$libdir/libcalvetta.so" ] || fail "no libcalvetta.so in $libdir"
bash tests/check_exports.sh "$libdir/libcalvetta.so" docs/API.md || fail "installed library exports"
[ "$(readelf -d "$libdir/libcalvetta.so" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')" = libcalvetta.so ] || fail "SONAME"

build_example() {  # name, extra cmake arguments...
  local name=$1
  shift
  cmake -S examples/host -B "$work/$name" -DCMAKE_CXX_FLAGS="$flags" "$@" >/dev/null
  cmake --build "$work/$name" >/dev/null
}
echo "== example host: find_package =="
build_example example-cmake -DCMAKE_PREFIX_PATH="$stage"
LD_LIBRARY_PATH="$libdir" bash examples/host/run-example.sh "$work/example-cmake/example-host" data
echo "== example host: pkg-config =="
PKG_CONFIG_PATH="$libdir/pkgconfig" build_example example-pkgconfig -DEXAMPLE_FIND=pkgconfig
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
  for pkg in libcalvetta libcalvetta-dev calvetta-sim; do
    deb=$(ls "$dir"/${pkg}_*_"$arch".deb 2>/dev/null) || fail "no $pkg package for $arch"
    [ "$(dpkg-deb -f "$deb" Package)" = "$pkg" ] || fail "$deb: package name"
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "$deb: architecture"
  done
  local lib=$dir/libcalvetta_*_"$arch".deb dev=$dir/libcalvetta-dev_*_"$arch".deb sim=$dir/calvetta-sim_*_"$arch".deb
  # shellcheck disable=SC2086
  dpkg-deb -f $lib Depends | grep -q 'libtinyxml2.6.2v5' || fail "libcalvetta does not depend on libtinyxml2.6.2v5"
  # shellcheck disable=SC2086
  dpkg-deb -f $dev Depends | grep -q 'libtinyxml-dev' || fail "libcalvetta-dev does not depend on libtinyxml-dev"
  # shellcheck disable=SC2086
  [ "$(dpkg-deb -c $lib | awk '$1 !~ /^d/ {print $6}')" = "./usr/lib/$triplet/libcalvetta.so" ] ||
    fail "libcalvetta holds more or other than the library"
  # shellcheck disable=SC2086
  local devfiles=$(dpkg-deb -c $dev | awk '{print $6}')
  for want in ./usr/include/calvetta/ISensorController.h ./usr/include/calvetta/platform/NorvFile.h \
              ./usr/include/calvetta/platform/SensorHostNeeds.h ./usr/lib/$triplet/pkgconfig/calvetta.pc \
              ./usr/lib/$triplet/cmake/calvetta/calvettaConfig.cmake \
              ./usr/lib/$triplet/cmake/calvetta/calvettaConfigVersion.cmake; do
    grep -qxF "$want" <<<"$devfiles" || fail "libcalvetta-dev lacks $want"
  done
  grep -Eq 'IaSim|NorvFileRoot|RecordingVideoModule|norvhost|calvetta-sim' <<<"$devfiles" &&
    fail "libcalvetta-dev carries stand-in files"
  # shellcheck disable=SC2086
  local simfiles=$(dpkg-deb -c $sim | awk '{print $6}')
  for want in ./usr/bin/sensor-sim ./usr/lib/$triplet/calvetta-sim/libnorvhost.so \
              ./usr/lib/$triplet/calvetta-sim/libiasim.so ./usr/include/calvetta-sim/platform/IaSim.h \
              ./usr/share/calvetta/profiles/dual/profile.ini; do
    grep -qxF "$want" <<<"$simfiles" || fail "calvetta-sim lacks $want"
  done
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
  dpkg --root="$root" -s libcalvetta:"$arch" >/dev/null || fail "libcalvetta:$arch not installed"
  echo "$root"
}

echo "== Debian packages: $(dpkg --print-architecture) =="
native_debs=$(debs_of "$native")
check_debs "$native_debs" "$(dpkg --print-architecture)" "$multiarch"
root=$(install_debs "$native_debs" "$(dpkg --print-architecture)")
build_example example-deb -DCMAKE_PREFIX_PATH="$root/usr"
LD_LIBRARY_PATH="$root/usr/lib/$multiarch" bash examples/host/run-example.sh "$work/example-deb/example-host" data

skipped=()
if [ ! -d "$armhf" ]; then
  # Named on the command line (as the test command does), the armhf build must
  # be there; left to its default, its absence is reported, never passed over.
  [ $# -lt 2 ] || fail "no armhf build in $armhf"
  skipped+=("armhf packages (no build in $armhf: run scripts/test-arm.sh first)")
else
  echo "== Debian packages: armhf =="
  arm_debs=$(debs_of "$armhf")
  check_debs "$arm_debs" armhf arm-linux-gnueabihf
  root=$(install_debs "$arm_debs" armhf)
  build_example example-deb-armhf -DCMAKE_TOOLCHAIN_FILE="$src/cmake/armhf-toolchain.cmake" \
                -DCMAKE_PREFIX_PATH="$root/usr"
  LD_LIBRARY_PATH="$root/usr/lib/arm-linux-gnueabihf" \
    bash examples/host/run-example.sh "$work/example-deb-armhf/example-host" data qemu-arm
fi
if [ ${#skipped[@]} -gt 0 ]; then
  for part in "${skipped[@]}"; do
    echo "package checks skipped: $part"
    [ -z "${CALVETTA_SKIPPED:-}" ] || echo "package checks: $part" >>"$CALVETTA_SKIPPED"
  done
  echo "package checks passed for $(dpkg --print-architecture) only"
else
  echo "package checks passed"
fi
