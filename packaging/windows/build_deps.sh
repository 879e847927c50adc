#!/usr/bin/env bash
# Builds, for 64-bit Windows, every library the program links, from Debian 12
# source packages, with the MinGW-w64 cross compilers of this machine.
#
# Each source is pinned by its version and by the SHA-256 of its .dsc (which
# lists the checksums of every part) and of its upstream tarball; both are
# checked before anything is unpacked. Only the parts the program uses are
# built, static where that is simple: the Tcl and Tk DLLs and the tkdnd
# extension are loaded at run time and stay DLLs.
#
# The result is a prefix outside the clone:
#   ${QUORVANE_WINDOWS_CACHE:-$HOME/.cache/quorvane-windows}/<SCRIPT_VERSION>/prefix
# with one stamp per library holding the key of the recipe it was built by
# (its pin, its build function, the shared steps and its own input files), so
# a rerun skips what is built and rebuilds what a changed recipe made stale.
# Change SCRIPT_VERSION only for a change no recipe key sees (the compilers,
# the prefix layout).
#
# Usage: build_deps.sh [--print-prefix | --check] [LIBRARY...]
#   --print-prefix  print the prefix and exit
#   --check         exit 0 if every required library is built by its current
#                   recipe, else name the missing ones and exit 1 (installs
#                   nothing, needs no network)
#   LIBRARY...      build only these (and nothing they need that is missing)
# Runs as root or through sudo: it installs Debian packages and adds its own
# deb-src entry.
set -euo pipefail
# Command substitutions stop at the first failure too.
shopt -s inherit_errexit

SCRIPT_VERSION=2

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
CACHE=${QUORVANE_WINDOWS_CACHE:-$HOME/.cache/quorvane-windows}/$SCRIPT_VERSION
PREFIX=$CACHE/prefix
DOWNLOADS=$CACHE/downloads
WORK=$CACHE/build
STAMPS=$CACHE/stamps
LOGS=$CACHE/logs
JOBS=${QUORVANE_JOBS:-2}
HOST=x86_64-w64-mingw32
TOOLCHAIN=$here/toolchain-mingw64.cmake

if [[ "${1:-}" == "--print-prefix" ]]; then
  echo "$PREFIX"
  exit 0
fi
check_only=false
if [[ "${1:-}" == "--check" ]]; then
  check_only=true
  shift
fi

# library  source-package  version  sha256-of-dsc  sha256-of-upstream-tarball
# In build order: a library comes after those it needs. tkdnd is optional:
# without it the program runs without drag and drop.
SOURCES="
zlib          zlib          1:1.2.13.dfsg-1          3fa1e6b2fc525062aa88207dda52fed8e045373c809d362fe8a2bfbf7cf515a8 71feb7947e3c00ef125f83b79a4e529bde31171e5babe48b391f06758d1ab0a1
sqlite3       sqlite3       3.40.1-2+deb12u2         ee3459ae9d00939741c7708fc1b8ce1bde12d8c3fb1dfa005bbbc8651d884e23 aaa776260ab4dc976db34aa7891819484c8676b5b2783123ebc6301e2ca5d655
expat         expat         2.5.0-1+deb12u2          6fc87dbd01f49999ed368cfb37c08d35e41348dda2281d60642f3aa14cb77e32 ab00ee05c7067fd10a35c5d2a4922ebba746ddd50ff83b79c828da17bbdf1757
pcre2         pcre2         10.48                    -                                                                ebcc25aadf2a51fa1fefa9b8bc9e7a79b3dae86870a0f1152a22e42befd46888
libzip        libzip        1.7.3-1                  2b905c3e6277bb4ae62c4464c5c7bbbd6661715d5b3c0f94523c34df6d1f4d1e a60473ffdb7b4260c08bfa19c2ccea0438edac11193c3afbbb1f17fbcf6c6132
libxlsxwriter libxlsxwriter 1.1.4-2                  8e53fa5625ec415e16f62411036de83eed6ec93a3499c4e159d5b119dbbc81ba b379eb35fdd9c653ebe72485b9c992f612c7ea66f732784457997d6e782f619b
freetype      freetype      2.12.1+dfsg-5+deb12u4    eead829b4bc79107e8e79c4da006110dffe264f9d48b3ba02f76cf7e84b64389 7dedb6b9adf331559daea614a83b8de42a753e685ec8e1c4bdb4529eb880b0d1
iconv         -             -                        -                                                                -
poppler-data  poppler-data  0.4.12-1                 91c5aa0420409a5e5eb450a98e6bc3aa2318ee7e9066c218aca595bd9fc499fb c835b640a40ce357e1b83666aabd95edffa24ddddd49b8daff63adb851cdab74
poppler       poppler       22.12.0-2+deb12u3        528b0d841a807314275f4031a51ab38810d22b7adeb73cdd1b1d8e3e059b3152 d9aa9cacdfbd0f8e98fc2b3bb008e645597ed480685757c3e7bc74b4278d15c0
icu           icu           72.1-3+deb12u1           8fd50a21664422b2dd5df4e20175dce3396c89a3a85363db26dd4529bba62a92 a2d2d38217092a7ed56635e34467f92f976b370e20182ad325edea6681a71d68
tcl           tcl8.6        8.6.13+dfsg-2            7965fd63c4cb970d0f675f574f6730114c806139e433cb3589a428658fc4d0cd 83bce7277e3825df0179567e0d8a431ebb1a126df53ea4a94af89dd4dd0f26d5
tk            tk8.6         8.6.13-2                 12783fea0125ef3e67a1a07b2b24f7e27329214394ca5b543bd38716a91d7a1e 2e65fa069a23365440a3c56c556b8673b5e32a283800d8d9b257e3f584ce0675
tkdnd         tkdnd         2.6-1.1                  a89afbfc65e53b2bfa859f7be71475eeb7f5db7426e32cc9abf6c08511e27c81 e3f499c62d1db2e9a4468791544c784eac727175e094aa06bfe7441dfb3f08e7
googletest    -             -                        -                                                                -
"
OPTIONAL_LIBRARIES=" tkdnd "

# PCRE2 runs over the text of every document, so it must carry these
# security fixes (advisories of the PCRE2 project). A source has a fix when
# its change logs or Debian patches name the advisory. The JIT is built
# only when the source has the JIT fix.
PCRE2_FIXES="
GHSA-q7rw-r7qq-2hx6 serialized character lists exposed uninitialised bytes
GHSA-2p8c-ff85-vh9x out-of-bounds read with JIT match modes and invalid UTF
GHSA-q8g2-wprr-34m9 out-of-bounds heap write in pcre2_convert
GHSA-3r4p-g7gg-ppmf out-of-bounds write in DFA matching with a heap limit
GHSA-fmgr-6ggq-9859 integer overflows while compiling patterns
GHSA-9qww-pwc4-77qq out-of-bounds reads scanning back through invalid UTF
GHSA-r9hj-j2rw-4q3m large JIT stack allocation
"
PCRE2_JIT_FIX=GHSA-r9hj-j2rw-4q3m
# Debian 12's security update of PCRE2, which carries every fix above: used
# whenever the archive serves its source, checked by apt against the signed
# index. Until then PCRE2 is built from the upstream release pinned in
# SOURCES, as the newer Debian suites' source packages carry it.
PCRE2_SECURITY_VERSION=10.42-1+deb12u2

log() { echo "[build_deps] $*" >&2; }
die() {
  echo "[build_deps] 错误：$*" >&2
  exit 1
}

SUDO=""
if [[ $(id -u) -ne 0 ]]; then
  SUDO="sudo"
fi

field() { # field LIBRARY COLUMN
  awk -v lib="$1" -v col="$2" '$1 == lib { print $col }' <<<"$SOURCES"
}

# The deb-src entry this script owns: Debian 12's own archive, signed by the
# archive key that every Debian 12 machine has.
ensure_deb_src() {
  local list=/etc/apt/sources.list.d/quorvane-windows-src.sources
  local want
  want=$(
    cat <<'EOF'
# Added by Quorvane's packaging/windows/build_deps.sh: the source packages of
# the libraries it cross-builds for Windows.
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  )
  if [[ ! -f "$list" ]] || [[ "$(cat "$list")" != "$want" ]]; then
    log "添加源码软件源 $list"
    printf '%s\n' "$want" | $SUDO tee "$list" >/dev/null
    $SUDO apt-get update -qq
  elif ! apt-cache showsrc zlib 2>/dev/null | grep -q '^Package:'; then
    $SUDO apt-get update -qq
  fi
}

sha256_of() { sha256sum "$1" | cut -d' ' -f1; }

# Downloads the pinned source package of LIBRARY into downloads/LIBRARY and
# checks the .dsc and the upstream tarball against the recorded checksums.
# Prints the path of the checked .dsc.
fetch() {
  local lib=$1 pkg version dsc_sum orig_sum dir dsc orig upstream
  pkg=$(field "$lib" 2)
  version=$(field "$lib" 3)
  dsc_sum=$(field "$lib" 4)
  orig_sum=$(field "$lib" 5)
  dir=$DOWNLOADS/$lib
  mkdir -p "$dir"
  upstream=${version#*:}
  dsc=$dir/${pkg}_${upstream}.dsc
  if [[ ! -f "$dsc" ]] || [[ "$(sha256_of "$dsc")" != "$dsc_sum" ]]; then
    log "下载源码 $pkg=$version"
    # A part the archive no longer serves fails the whole command; the
    # checks below tell whether what is needed arrived.
    (cd "$dir" && apt-get source -qq --download-only "$pkg=$version" >"$LOGS/$lib.fetch.log" 2>&1) || true
  fi
  [[ -f "$dsc" ]] || die "$pkg=$version 的源码包无法下载（见 $LOGS/$lib.fetch.log）"
  [[ "$(sha256_of "$dsc")" == "$dsc_sum" ]] || die "$dsc 的校验和不符"
  orig=$(awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on && $3 ~ /\.orig\.tar\.[a-z0-9]+$/ { print $3 }' "$dsc")
  [[ -n "$orig" && -f "$dir/$orig" ]] || die "$pkg=$version 缺少上游源码包 $orig（见 $LOGS/$lib.fetch.log）"
  [[ "$(sha256_of "$dir/$orig")" == "$orig_sum" ]] || die "$dir/$orig 的校验和不符"
  echo "$dsc"
}

# Unpacks the checked source of LIBRARY into build/LIBRARY/src with Debian's
# patches applied, and prints that folder.
unpack() {
  local lib=$1 dsc dest
  dsc=$(fetch "$lib")
  dest=$WORK/$lib/src
  rm -rf "$WORK/$lib"
  mkdir -p "$WORK/$lib"
  # dpkg-source checks every part against the .dsc before it unpacks.
  dpkg-source -q -x "$dsc" "$dest" >"$LOGS/$lib.unpack.log" 2>&1 ||
    die "$dsc 解包失败（见 $LOGS/$lib.unpack.log）"
  echo "$dest"
}

# Downloads the upstream tarball of LIBRARY from Debian's pool, where a newer
# suite's source package holds it, checks it against its pinned checksum
# and prints its path.
fetch_pool_upstream() {
  local lib=$1 pkg version orig_sum dir orig
  pkg=$(field "$lib" 2)
  version=$(field "$lib" 3)
  orig_sum=$(field "$lib" 5)
  dir=$DOWNLOADS/$lib
  orig=$dir/${pkg}_${version}.orig.tar.gz
  mkdir -p "$dir"
  if [[ ! -f "$orig" ]] || [[ "$(sha256_of "$orig")" != "$orig_sum" ]]; then
    log "下载源码 ${pkg}_${version}.orig.tar.gz"
    curl -fsSL -o "$orig" "http://deb.debian.org/debian/pool/main/${pkg:0:1}/$pkg/${pkg}_${version}.orig.tar.gz" ||
      die "${pkg}_${version}.orig.tar.gz 无法下载"
  fi
  [[ "$(sha256_of "$orig")" == "$orig_sum" ]] || die "$orig 的校验和不符"
  echo "$orig"
}

# Unpacks only the upstream tarball (checked against its pinned checksum), for
# a data package whose Debian parts the archive no longer serves.
unpack_upstream() {
  local lib=$1 dsc orig dest
  dsc=$(fetch "$lib")
  orig=$(awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on && $3 ~ /\.orig\.tar\.[a-z0-9]+$/ { print $3 }' "$dsc")
  dest=$WORK/$lib/src
  rm -rf "$WORK/$lib"
  mkdir -p "$dest"
  tar -xf "$(dirname "$dsc")/$orig" -C "$dest" --strip-components=1
  echo "$dest"
}

# cmake_library SOURCE_DIR BUILD_DIR CMAKE_ARGS...: configures, builds and
# installs a CMake project into the prefix as static libraries.
cmake_library() {
  local src=$1 build=$2
  shift 2
  cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DQUORVANE_WINDOWS_PREFIX="$PREFIX" \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@"
  cmake --build "$build" -j"$JOBS"
  cmake --install "$build"
}

# Appends FLAGS to the Cflags line of a pkg-config file: static Windows
# builds of some libraries need their users to say so.
add_cflags() {
  local pc=$PREFIX/lib/pkgconfig/$1
  shift
  grep -q -- "$*" "$pc" || sed -i "s|^Cflags:.*|& $*|" "$pc"
}

# Moves the private libraries of a pkg-config file into its Libs: a static
# library's users link what it needs.
merge_private_libs() {
  local pc=$PREFIX/lib/pkgconfig/$1 private
  private=$(sed -n 's/^Libs.private:[[:space:]]*//p' "$pc")
  sed -i -e '/^Libs.private:/d' -e "s|^Libs:.*|& $private|" "$pc"
}

build_zlib() {
  local src file
  src=$(unpack zlib)
  # Debian's source leaves out the Windows makefiles; the library is its
  # C files.
  for file in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
    inftrees trees uncompr zutil; do
    "$CC" -O2 -D_LARGEFILE64_SOURCE=1 -c "$src/$file.c" -o "$WORK/zlib/$file.o"
  done
  "$AR" rcs "$WORK/zlib/libz.a" "$WORK/zlib/"*.o
  install -D -m644 "$WORK/zlib/libz.a" "$PREFIX/lib/libz.a"
  install -D -m644 "$src/zlib.h" "$PREFIX/include/zlib.h"
  install -D -m644 "$src/zconf.h" "$PREFIX/include/zconf.h"
  mkdir -p "$PREFIX/lib/pkgconfig"
  cat >"$PREFIX/lib/pkgconfig/zlib.pc" <<EOF
prefix=$PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: zlib
Description: zlib compression library
Version: 1.2.13
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
EOF
}

# The library is the one C file SQLite calls its amalgamation, made from
# Debian's patched sources by their own build on this machine (host tools
# and tclsh), then compiled for Windows.
build_sqlite3() {
  local src host=$WORK/sqlite3/host
  src=$(unpack sqlite3)
  mkdir -p "$host"
  (cd "$host" && CC=gcc CFLAGS=-O2 "$src/configure" --disable-tcl --disable-readline >/dev/null &&
    make sqlite3.c)
  # Each thread of the program keeps to a connection of its own or holds
  # a lock around a shared one; it loads no extensions.
  "$CC" -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION=1 -DSQLITE_DQS=0 \
    -c "$host/sqlite3.c" -o "$WORK/sqlite3/sqlite3.o"
  "$AR" rcs "$WORK/sqlite3/libsqlite3.a" "$WORK/sqlite3/sqlite3.o"
  install -D -m644 "$WORK/sqlite3/libsqlite3.a" "$PREFIX/lib/libsqlite3.a"
  install -D -m644 "$host/sqlite3.h" "$PREFIX/include/sqlite3.h"
  mkdir -p "$PREFIX/lib/pkgconfig"
  cat >"$PREFIX/lib/pkgconfig/sqlite3.pc" <<EOF
prefix=$PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: SQLite
Description: SQL database engine
Version: 3.40.1
Libs: -L\${libdir} -lsqlite3
Cflags: -I\${includedir}
EOF
}

build_expat() {
  local src
  src=$(unpack expat)
  # Debian's security patches test "XML_DTD == 1", as its autotools build
  # defines it; the CMake build's header defines it empty.
  sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$src/expat/expat_config.h.cmake"
  cmake_library "$src/expat" "$WORK/expat/build" \
    -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF \
    -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF -DEXPAT_SHARED_LIBS=OFF \
    -DEXPAT_BUILD_PKGCONFIG=ON
  add_cflags expat.pc -DXML_STATIC
}

# The source of PCRE2 with the most fixes: Debian 12's security update when
# the archive serves all of it, else the pinned upstream release. Prints the
# unpacked folder.
pcre2_source() {
  local dir=$WORK/pcre2 dsc
  rm -rf "$dir"
  mkdir -p "$dir/security"
  if (cd "$dir/security" &&
    apt-get source -qq --download-only "pcre2=$PCRE2_SECURITY_VERSION" >"$LOGS/pcre2.fetch.log" 2>&1); then
    dsc=$(echo "$dir"/security/pcre2_*.dsc)
    dpkg-source -q -x "$dsc" "$dir/src" >"$LOGS/pcre2.unpack.log" 2>&1 ||
      die "$dsc 解包失败（见 $LOGS/pcre2.unpack.log）"
    # The package takes the licence from the source used.
    rm -rf "$DOWNLOADS/pcre2"
    mkdir -p "$DOWNLOADS/pcre2"
    cp "$dir"/security/*.orig.tar.* "$DOWNLOADS/pcre2/"
    log "PCRE2：使用 Debian 12 的安全更新 $PCRE2_SECURITY_VERSION"
  else
    mkdir -p "$dir/src"
    find "$DOWNLOADS/pcre2" -name '*.orig.tar.*' ! -name "pcre2_$(field pcre2 3).orig.tar.gz" -delete \
      2>/dev/null || true
    tar -xf "$(fetch_pool_upstream pcre2)" -C "$dir/src" --strip-components=1
    log "PCRE2：Debian 12 的安全更新 $PCRE2_SECURITY_VERSION 的源码不可下载，使用上游版本 $(field pcre2 3)"
  fi
  echo "$dir/src"
}

# Names the fixes of PCRE2_FIXES that the source in SRC lacks.
pcre2_missing_fixes() {
  local src=$1 id
  while read -r id _; do
    [[ -n "$id" ]] || continue
    grep -rqsF "$id" "$src/ChangeLog" "$src/debian/changelog" "$src/debian/patches" || echo "$id"
  done <<<"$PCRE2_FIXES"
}

build_pcre2() {
  local src missing jit=ON id
  src=$(pcre2_source)
  missing=$(pcre2_missing_fixes "$src")
  for id in $missing; do
    log "PCRE2 缺少安全修复 $id：$(awk -v id="$id" '$1 == id { $1 = ""; print substr($0, 2) }' <<<"$PCRE2_FIXES")"
  done
  if grep -qx "$PCRE2_JIT_FIX" <<<"$missing"; then
    jit=OFF
    log "PCRE2 缺少 JIT 修复 $PCRE2_JIT_FIX，不启用 JIT（匹配改用解释器，结果相同，速度较慢）"
  fi
  [[ -n "$missing" ]] || log "PCRE2 含有全部 $(grep -c . <<<"$PCRE2_FIXES") 项安全修复"
  cmake_library "$src" "$WORK/pcre2/build" \
    -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2_16=OFF -DPCRE2_BUILD_PCRE2_32=OFF \
    -DPCRE2_SUPPORT_UNICODE=ON -DPCRE2_SUPPORT_JIT="$jit" -DPCRE2_BUILD_PCRE2GREP=OFF \
    -DPCRE2_BUILD_TESTS=OFF -DBUILD_STATIC_LIBS=ON
  add_cflags libpcre2-8.pc -DPCRE2_STATIC
  # What the build carries, for the package's notes and for whoever checks.
  mkdir -p "$PREFIX/share/quorvane"
  {
    if [[ -f "$src/debian/changelog" ]]; then
      echo "源码：Debian $(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)"
    else
      echo "源码：上游 $(field pcre2 3)"
    fi
    echo "JIT：$([[ "$jit" == ON ]] && echo 启用 || echo 不启用)"
    for id in ${missing:-}; do
      echo "缺少安全修复 $id（$(awk -v id="$id" '$1 == id { $1 = ""; print substr($0, 2) }' <<<"$PCRE2_FIXES")）"
    done
    [[ -n "$missing" ]] || echo "安全修复齐全"
  } >"$PREFIX/share/quorvane/pcre2-fixes.txt"
}

build_libzip() {
  local src
  src=$(unpack libzip)
  cmake_library "$src" "$WORK/libzip/build" \
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
    -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
  add_cflags libzip.pc -DZIP_STATIC
  merge_private_libs libzip.pc
}

build_libxlsxwriter() {
  local src
  src=$(unpack libxlsxwriter)
  # The bundled minizip and temporary-file code; tmpfile() of the C library
  # writes to the root of drive C: on Windows, which needs administrator rights.
  cmake_library "$src" "$WORK/libxlsxwriter/build" \
    -DUSE_SYSTEM_MINIZIP=OFF -DUSE_STANDARD_TMPFILE=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF
}

# Against the prefix's zlib: without it FreeType compiles its own copy, whose
# symbols clash with zlib's in a static link.
build_freetype() {
  local src
  src=$(unpack freetype)
  cmake_library "$src" "$WORK/freetype/build" \
    -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

# poppler's C++ interface converts between UTF-8 and UTF-16 with iconv, which
# MinGW lacks: a small iconv of exactly those two encodings.
build_iconv() {
  local build=$WORK/iconv
  rm -rf "$build"
  mkdir -p "$build"
  "$CC" -O2 -Wall -Wextra -Werror -c "$here/iconv/iconv.c" -I"$here/iconv" -o "$build/iconv.o"
  "$HOST-ar" rcs "$build/libiconv.a" "$build/iconv.o"
  install -D -m644 "$build/libiconv.a" "$PREFIX/lib/libiconv.a"
  install -D -m644 "$here/iconv/iconv.h" "$PREFIX/include/iconv.h"
}

build_poppler() {
  local src
  src=$(unpack poppler)
  # Page text with LF line ends, as on every other system: on Windows poppler
  # would end lines with CR LF.
  sed -i '/defaultEndOfLine()/,/^    }/ s/return eolDOS;/return eolUnix;/' "$src/poppler/TextOutputDev.h"
  grep -A7 'defaultEndOfLine()' "$src/poppler/TextOutputDev.h" | grep -q 'return eolDOS' &&
    die "poppler: the line-end default was not changed"
  # Text extraction needs none of the image decoders, colour management,
  # signatures, network or rendering wrappers. The core headers are
  # installed: page text over the media box is read through them.
  cmake_library "$src" "$WORK/poppler/build" \
    -DENABLE_CPP=ON -DENABLE_UTILS=OFF -DENABLE_GLIB=OFF -DENABLE_GOBJECT_INTROSPECTION=OFF \
    -DENABLE_GTK_DOC=OFF -DENABLE_QT5=OFF -DENABLE_QT6=OFF -DENABLE_BOOST=OFF \
    -DENABLE_LIBOPENJPEG=none -DENABLE_DCTDECODER=none -DENABLE_CMS=none \
    -DENABLE_LIBCURL=OFF -DENABLE_ZLIB=OFF -DENABLE_ZLIB_UNCOMPRESS=OFF \
    -DENABLE_UNSTABLE_API_ABI_HEADERS=ON -DENABLE_RELOCATABLE=ON \
    -DBUILD_GTK_TESTS=OFF -DBUILD_QT5_TESTS=OFF -DBUILD_QT6_TESTS=OFF \
    -DBUILD_CPP_TESTS=OFF -DBUILD_MANUAL_TESTS=OFF -DRUN_GPERF_IF_PRESENT=OFF \
    -DFONT_CONFIGURATION=win32 \
    -DWITH_JPEG=OFF -DWITH_PNG=OFF -DWITH_TIFF=OFF -DWITH_NSS3=OFF -DWITH_Cairo=OFF \
    -DWITH_GLIB=OFF -DWITH_GTK=OFF -DENABLE_NSS3=OFF -DENABLE_GPGME=OFF -DENABLE_LIBTIFF=OFF \
    -DENABLE_LIBPNG=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Boost=ON -DCMAKE_DISABLE_FIND_PACKAGE_ECM=ON
  add_cflags poppler-cpp.pc -DPOPPLER_CPP_STATIC_DEFINE
  add_cflags poppler.pc -DPOPPLER_PRIVATE_STATIC_DEFINE
  sed -i 's|^Libs:.*|Libs: -L${libdir} -lpoppler -lfreetype -lz -liconv|' "$PREFIX/lib/pkgconfig/poppler.pc"
  sed -i '/^Requires/d' "$PREFIX/lib/pkgconfig/poppler.pc"
  # A static poppler-cpp needs poppler, freetype (with zlib) and iconv after it.
  sed -i 's|^Libs:.*|Libs: -L${libdir} -lpoppler-cpp -lpoppler -lfreetype -lz -liconv|' \
    "$PREFIX/lib/pkgconfig/poppler-cpp.pc"
  sed -i '/^Requires/d' "$PREFIX/lib/pkgconfig/poppler-cpp.pc"
}

build_poppler-data() {
  local src
  src=$(unpack_upstream poppler-data)
  make -C "$src" install prefix="$PREFIX" >/dev/null
}

# ICU's data and code generators must run on this machine: a native build of
# its tools comes first, then the cross build that uses them.
build_icu() {
  local src native cross
  src=$(unpack icu)
  native=$WORK/icu/native
  cross=$WORK/icu/cross
  mkdir -p "$native" "$cross"
  (cd "$native" && env -u CC -u CXX -u AR -u RANLIB "$src/source/configure" \
    --disable-tests --disable-samples --disable-extras --disable-icuio --disable-layoutex &&
    make -j"$JOBS")
  # The data library gets only the items the program uses: NFKC
  # normalisation, the converter alias table and the GB18030 converter.
  # Character properties, case mapping, NFC and UTF-16 are built into ICU's
  # code. The rest of the prebuilt package (about 30 MB of locale, break,
  # collation and converter data) is removed before the cross build
  # packages it.
  local keep="nfkc.nrm cnvalias.icu gb18030.cnv" dat item
  local icupkg=("env" "LD_LIBRARY_PATH=$native/lib" "$native/bin/icupkg")
  dat=$(echo "$src"/source/data/in/icudt*l.dat)
  [[ -f "$dat" ]] || die "ICU: no prebuilt data package in $src/source/data/in"
  "${icupkg[@]}" -l "$dat" >"$WORK/icu/items.txt"
  for item in $keep; do
    grep -qx "$item" "$WORK/icu/items.txt" ||
      die "ICU: $item is not in $(basename "$dat") ($(head -n 3 "$WORK/icu/items.txt" | tr '\n' ' ')...)"
  done
  grep -vxF -f <(printf '%s\n' $keep) "$WORK/icu/items.txt" >"$WORK/icu/remove.txt"
  # icupkg names the items after the output file: it keeps the name.
  mkdir -p "$WORK/icu/kept"
  "${icupkg[@]}" -r "$WORK/icu/remove.txt" "$dat" "$WORK/icu/kept/$(basename "$dat")"
  mv "$WORK/icu/kept/$(basename "$dat")" "$dat"
  "${icupkg[@]}" -l "$dat" | sort | tr '\n' ' ' | grep -qx "$(printf '%s\n' $keep | sort | tr '\n' ' ')" ||
    die "ICU: the data package does not hold exactly: $keep"
  (cd "$cross" && "$src/source/configure" --host="$HOST" --with-cross-build="$native" \
    --prefix="$PREFIX" --enable-static --disable-shared --disable-tests --disable-samples \
    --disable-extras --disable-icuio --disable-layoutex --disable-tools \
    --with-data-packaging=static &&
    make -j"$JOBS" && make install)
  # The cross build installs the stub data library as libsicudt.a and leaves
  # the real one, without the "lib", in its build folder.
  install -m644 "$cross/lib/sicudt.a" "$PREFIX/lib/libsicudt.a"
  # MinGW's static ICU libraries carry an "s" in front of their names, which
  # CMake's FindICU expects only of MSVC builds.
  icu_plain_names
}

icu_plain_names() {
  local name
  for name in uc in dt; do
    ln -sf "libsicu$name.a" "$PREFIX/lib/libicu$name.a"
  done
}

build_tcl() {
  local src
  src=$(unpack tcl)
  (cd "$src/win" && ./configure --host="$HOST" --prefix="$PREFIX" --enable-64bit --enable-threads \
    --enable-shared)
  # Tcl's DLL would link the zlib1.dll that comes prebuilt in its source;
  # it compiles the bundled zlib sources into itself instead.
  sed -i -e 's|^\(LIBS[[:space:]]*=.*\)\$(shell .*$|\1|' \
    -e 's|^\(TCL_OBJS[[:space:]]*=.*\)\$(TOMMATH_OBJS)|\1 ${ZLIB_OBJS} $(TOMMATH_OBJS)|' \
    -e 's|^SHARED_LIBRARIES[[:space:]]*=.*|SHARED_LIBRARIES = $(TCL_DLL_FILE)|' \
    -e 's|^\(\s*@for i in \$(TCL_DLL_FILE)\) \$(ZLIB_DLL_FILE)|\1|' "$src/win/Makefile"
  make -C "$src/win" -j"$JOBS"
  make -C "$src/win" install
}

build_tk() {
  local src
  src=$(unpack tk)
  (cd "$src/win" && ./configure --host="$HOST" --prefix="$PREFIX" --enable-64bit --enable-threads \
    --enable-shared --with-tcl="$WORK/tcl/src/win" && make -j"$JOBS" && make install)
  # Tcl's and Tk's Windows builds install no pkg-config files; the program's
  # build finds Tk (and Tcl through it) by one.
  cat >"$PREFIX/lib/pkgconfig/tk.pc" <<EOF
prefix=$PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: tk
Description: Tk toolkit (Windows DLLs)
Version: 8.6.13
Libs: -L\${libdir} -ltk86 -ltcl86
Cflags: -I\${includedir}
EOF
}

build_tkdnd() {
  local src
  src=$(unpack tkdnd)
  cmake_library "$src" "$WORK/tkdnd/build" -DTCL_INCLUDE_PATH="$PREFIX/include" \
    -DTK_INCLUDE_PATH="$PREFIX/include"
}

# GoogleTest for the unit-test programs, from the sources Debian installs
# with libgtest-dev.
build_googletest() {
  [[ -f /usr/src/googletest/CMakeLists.txt ]] || die "缺少 /usr/src/googletest（Debian 软件包 googletest）"
  rm -rf "$WORK/googletest"
  cmake_library /usr/src/googletest "$WORK/googletest/build" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON \
    -Dgtest_disable_pthreads=OFF
}

# Files a recipe reads besides its source package.
recipe_inputs() {
  case $1 in
  iconv) echo "$here/iconv/iconv.c" "$here/iconv/iconv.h" ;;
  esac
}

# The key of LIBRARY's current recipe: a change to its pin, its build
# function, a shared step or an input file changes it.
recipe_key() {
  local lib=$1 input
  {
    awk -v lib="$lib" '$1 == lib' <<<"$SOURCES"
    declare -f "build_$lib" fetch unpack unpack_upstream cmake_library add_cflags \
      merge_private_libs icu_plain_names
    [[ "$lib" != pcre2 ]] || {
      echo "$PCRE2_FIXES $PCRE2_JIT_FIX $PCRE2_SECURITY_VERSION"
      declare -f pcre2_source pcre2_missing_fixes fetch_pool_upstream
    }
    for input in $(recipe_inputs "$lib"); do
      cat "$input"
    done
  } | sha256sum | cut -c1-16
}

is_built() {
  [[ -f "$STAMPS/$1" ]] && [[ "$(head -n 1 "$STAMPS/$1")" == "$(recipe_key "$1")" ]]
}

# Names the required libraries not built by their current recipe; status 1
# if there is any.
check_built() {
  local lib missing=()
  for lib in $(awk 'NF { print $1 }' <<<"$SOURCES"); do
    [[ "$OPTIONAL_LIBRARIES" == *" $lib "* ]] && continue
    is_built "$lib" || missing+=("$lib")
  done
  if ((${#missing[@]} > 0)); then
    echo "${missing[*]}"
    return 1
  fi
}

main() {
  local wanted=("$@") lib start seconds status
  if "$check_only"; then
    check_built
    return
  fi
  if ((${#wanted[@]} == 0)); then
    mapfile -t wanted < <(awk 'NF { print $1 }' <<<"$SOURCES")
  fi
  bash "$root/scripts/setup.sh" --windows
  ensure_deb_src
  mkdir -p "$PREFIX" "$DOWNLOADS" "$WORK" "$STAMPS" "$LOGS"
  export CC=$HOST-gcc-posix CXX=$HOST-g++-posix AR=$HOST-ar RANLIB=$HOST-ranlib
  export PKG_CONFIG_LIBDIR=$PREFIX/lib/pkgconfig PKG_CONFIG_PATH=
  for lib in "${wanted[@]}"; do
    [[ -n "$(field "$lib" 1)" ]] || die "未知的库：$lib"
    if is_built "$lib"; then
      log "$lib 已构建，跳过"
      continue
    fi
    log "构建 $lib（日志：$LOGS/$lib.log）"
    start=$(date +%s)
    # errexit holds inside the subshell only outside an `if` condition.
    set +e
    (
      set -e
      "build_$lib"
    ) >"$LOGS/$lib.log" 2>&1
    status=$?
    set -e
    if ((status != 0)); then
      if [[ "$OPTIONAL_LIBRARIES" == *" $lib "* ]]; then
        log "可选库 $lib 构建失败，跳过（见 $LOGS/$lib.log）：$(tail -n 1 "$LOGS/$lib.log")"
        continue
      fi
      tail -n 30 "$LOGS/$lib.log" >&2
      die "$lib 构建失败（见 $LOGS/$lib.log）"
    fi
    seconds=$(($(date +%s) - start))
    echo "$lib $seconds" >>"$CACHE/build_times.txt"
    printf '%s\n%s\n' "$(recipe_key "$lib")" "$(date -u +%FT%TZ)" >"$STAMPS/$lib"
    log "$lib 完成，用时 ${seconds} 秒"
  done
  # Which security fixes the PCRE2 in the prefix lacks, on every run.
  if [[ -f "$PREFIX/share/quorvane/pcre2-fixes.txt" ]]; then
    while read -r line; do log "PCRE2 $line"; done <"$PREFIX/share/quorvane/pcre2-fixes.txt"
  fi
}

main "$@"
