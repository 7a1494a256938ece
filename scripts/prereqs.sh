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

lumo_need() {  # lumo_need [tests|fuzz]
  local missing=()
  command -v cmake >/dev/null 2>&1 || missing+=(cmake)
  command -v ninja >/dev/null 2>&1 || missing+=(ninja-build)
  command -v g++ >/dev/null 2>&1 || missing+=(g++)
  if [ "${1:-}" = tests ]; then
    [ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
    command -v python3 >/dev/null 2>&1 || missing+=(python3)
  fi
  if [ "${1:-}" = fuzz ]; then
    command -v clang++ >/dev/null 2>&1 || missing+=(clang)
    ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
      missing+=(libclang-rt-dev)
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    lumo_install "${missing[@]}"
  fi
  return 0
}
