#!/usr/bin/env bash
# The tools the scripts need. Sourced by them (lumo_need STAGE...), or run
# by itself to check, or install, what stages need:
#   scripts/prereqs.sh tests native     (what the native test builds need)
# When something is missing it is installed where that can be done without
# asking (as root, with apt-get, in CI or with LUMO_INSTALL=1); otherwise
# the script stops and names every missing package once.
lumo_install() {  # lumo_install PACKAGE...
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1 &&
     { [ "${CI:-}" = true ] || [ "${LUMO_INSTALL:-}" = 1 ]; }; then
    echo "lumo: installing $*" >&2
    apt-get update -qq >/dev/null 2>&1 || true
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@" >/dev/null
    return 0
  fi
  return 1
}

# lumo_need [tests|native|fuzz|bench|aarch64|s390x|windows]...
#   tests    what every test build needs (GoogleTest, libvterm, ...)
#   native   the Debian package's checks
#   fuzz     the fuzz targets (clang)
#   bench    the benchmark's terminal row
#   aarch64, s390x, windows   a cross variant's compilers and emulators
lumo_need() {
  local missing=() stages=() what pkg i
  # need STAGE PACKAGE: PACKAGE is missing, for STAGE (each package once,
  # with every stage that needs it).
  need() {
    for i in "${!missing[@]}"; do
      if [ "${missing[$i]}" = "$2" ]; then
        [[ " ${stages[$i]} " == *" $1 "* ]] || stages[i]="${stages[$i]} $1"
        return 0
      fi
    done
    missing+=("$2")
    stages+=("$1")
  }
  command -v cmake >/dev/null 2>&1 || need build cmake
  command -v ninja >/dev/null 2>&1 || need build ninja-build
  command -v g++ >/dev/null 2>&1 || need build g++
  for what in "$@"; do
    case $what in
      tests)
        [ -f /usr/include/gtest/gtest.h ] || need tests libgtest-dev
        command -v python3 >/dev/null 2>&1 || need tests python3
        # The fault tests inject failing system calls with it.
        command -v strace >/dev/null 2>&1 || need tests strace
        command -v clang-format >/dev/null 2>&1 || need tests clang-format
        # the terminal emulator that renders the screen tests' output
        command -v pkg-config >/dev/null 2>&1 || need tests pkg-config
        [ -f /usr/include/vterm.h ] || need tests libvterm-dev
        ;;
      native)
        # The Debian package: made with dpkg-shlibdeps, checked by lintian,
        # its page read by man.
        command -v dpkg-shlibdeps >/dev/null 2>&1 || need native dpkg-dev
        command -v lintian >/dev/null 2>&1 || need native lintian
        command -v man >/dev/null 2>&1 || need native man-db
        ;;
      bench)
        command -v tmux >/dev/null 2>&1 || need bench tmux
        ;;
      fuzz)
        command -v clang++ >/dev/null 2>&1 || need fuzz clang
        ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
          need fuzz libclang-rt-dev
        ;;
      aarch64 | s390x)
        # A cross compiler, GoogleTest's sources (built for the target) and
        # the emulator; s390x also makes a big-endian locale.
        command -v "$what-linux-gnu-g++" >/dev/null 2>&1 || need "$what" "g++-$what-linux-gnu"
        command -v "qemu-$what" >/dev/null 2>&1 || need "$what" qemu-user
        [ -f /usr/src/googletest/CMakeLists.txt ] || need "$what" libgtest-dev
        if [ "$what" = s390x ]; then
          [ -f /usr/share/i18n/charmaps/UTF-8.gz ] || need s390x locales
        fi
        ;;
      windows)
        command -v unzip >/dev/null 2>&1 || need windows unzip
        # MinGW-w64 with POSIX threads (GoogleTest needs them), wine to run
        # the tests, GoogleTest's sources.
        command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 ||
          need windows g++-mingw-w64-x86-64-posix
        command -v wine >/dev/null 2>&1 || need windows wine
        [ -x /usr/lib/wine/wine64 ] || need windows wine64
        [ -f /usr/src/googletest/CMakeLists.txt ] || need windows libgtest-dev
        ;;
      *)
        echo "lumo: prereqs.sh knows no stage $what" >&2
        exit 2
        ;;
    esac
  done
  unset -f need
  [ ${#missing[@]} -eq 0 ] && return 0
  lumo_install "${missing[@]}" && return 0
  echo "lumo: missing build tools. Install them, as root or with sudo, with:" >&2
  echo "  apt-get install ${missing[*]}" >&2
  # What each package is for, and how to run without the optional stages.
  local cross=() fuzz=() only
  for i in "${!missing[@]}"; do
    echo "    ${missing[$i]}: for ${stages[$i]# }" >&2
    only=1
    for what in ${stages[$i]}; do
      case $what in aarch64 | s390x | windows) ;; *) only=0 ;; esac
    done
    [ $only = 1 ] && cross+=("${missing[$i]}")
    [ "${stages[$i]}" = fuzz ] && fuzz+=("${missing[$i]}")
  done
  if [ ${#cross[@]} -gt 0 ]; then
    echo "  LUMO_VARIANTS=native runs the native builds alone, without ${cross[*]}." >&2
  fi
  if [ ${#fuzz[@]} -gt 0 ]; then
    echo "  FUZZ_SECONDS=0 leaves out the fuzzing, which needs ${fuzz[*]}." >&2
  fi
  exit 2
}

# Run by itself: check (or install) what the named stages need.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -eu
  [ $# -gt 0 ] || set -- tests native
  lumo_need "$@"
  echo "lumo: everything is there for: $*"
fi
