# Sourced by the other scripts: stops with a clear word when a tool is missing.
lumo_need() {
  local missing=()
  command -v cmake >/dev/null 2>&1 || missing+=(cmake)
  command -v ninja >/dev/null 2>&1 || missing+=(ninja-build)
  command -v g++ >/dev/null 2>&1 || missing+=(g++)
  if [ "${1:-}" = tests ]; then
    [ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    echo "lumo: missing build tools. Install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 2
  fi
}
