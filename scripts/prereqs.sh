# Sourced by the other scripts: makes sure the build tools are there. When
# one is missing it is installed where that can be done without asking (as
# root, with apt-get, in CI or with LUMO_INSTALL=1); otherwise the script
# stops and says what to install.
lumo_install() {  # lumo_install PACKAGE...
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1 &&
     { [ "${CI:-}" = true ] || [ "${LUMO_INSTALL:-}" = 1 ]; }; then
    echo "lumo: installing $*" >&2
    apt-get update -qq >/dev/null 2>&1 || true
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@" >/dev/null
  else
    echo "lumo: missing build tools. Install them, as root or with sudo, with:" >&2
    echo "  apt-get install $*" >&2
    exit 2
  fi
}

lumo_need() {  # lumo_need [tests|fuzz|bench|native|aarch64|s390x|windows]...
  local missing=() what
  command -v cmake >/dev/null 2>&1 || missing+=(cmake)
  command -v ninja >/dev/null 2>&1 || missing+=(ninja-build)
  command -v g++ >/dev/null 2>&1 || missing+=(g++)
  for what in "$@"; do
    case $what in
      tests)
        [ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
        command -v python3 >/dev/null 2>&1 || missing+=(python3)
        # The fault tests inject failing system calls with it.
        command -v strace >/dev/null 2>&1 || missing+=(strace)
        command -v clang-format >/dev/null 2>&1 || missing+=(clang-format)
        # the terminal emulator that renders the screen tests' output
        command -v pkg-config >/dev/null 2>&1 || missing+=(pkg-config)
        [ -f /usr/include/vterm.h ] || missing+=(libvterm-dev)
        ;;
      bench)
        command -v tmux >/dev/null 2>&1 || missing+=(tmux)
        ;;
      fuzz)
        command -v clang++ >/dev/null 2>&1 || missing+=(clang)
        ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
          missing+=(libclang-rt-dev)
        ;;
      aarch64 | s390x)
        # A cross compiler, GoogleTest's sources (built for the target) and
        # the emulator; s390x also makes a big-endian locale.
        command -v "$what-linux-gnu-g++" >/dev/null 2>&1 || missing+=("g++-$what-linux-gnu")
        command -v "qemu-$what" >/dev/null 2>&1 || missing+=(qemu-user)
        [ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(libgtest-dev)
        if [ "$what" = s390x ]; then
          [ -f /usr/share/i18n/charmaps/UTF-8.gz ] || missing+=(locales)
        fi
        ;;
      native)
        # The Debian package: made with dpkg-shlibdeps, its page found by man.
        command -v dpkg-shlibdeps >/dev/null 2>&1 || missing+=(dpkg-dev)
        command -v man >/dev/null 2>&1 || missing+=(man-db)
        ;;
      windows)
        command -v unzip >/dev/null 2>&1 || missing+=(unzip)
        # MinGW-w64 with POSIX threads (GoogleTest needs them), wine to run
        # the tests, GoogleTest's sources.
        command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 ||
          missing+=(g++-mingw-w64-x86-64-posix)
        command -v wine >/dev/null 2>&1 || missing+=(wine)
        [ -x /usr/lib/wine/wine64 ] || missing+=(wine64)
        [ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(libgtest-dev)
        ;;
    esac
  done
  if [ ${#missing[@]} -gt 0 ]; then
    lumo_install "${missing[@]}"
  fi
  return 0
}
