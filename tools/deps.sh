#!/usr/bin/env bash
# Checks that the tools and libraries the build needs are there, by looking for them
# (compiler, cmake, make, pkg-config and the libraries' pkg-config files). When something
# is missing it says what; on Debian it names the packages and, run as root, installs
# them.
# Usage: tools/deps.sh [test]   ("test" adds what the test run needs)
set -euo pipefail
want_tests=0
[ "${1:-}" = test ] && want_tests=1

have() { command -v "$1" >/dev/null 2>&1; }

# Fills missing (what, in general words) and packages (the Debian packages for it).
check() {
  missing=()
  packages=()
  need() { missing+=("$1"); shift; packages+=("$@"); }

  local compiler=${CXX:-}
  if [ -n "$compiler" ]; then
    have "${compiler%% *}" || need "the C++ compiler named by CXX ($compiler)" g++
  elif ! have c++ && ! have g++ && ! have clang++; then
    need "a C++20 compiler (g++ 10 or later, or clang++)" g++
  fi
  have cmake || need "CMake" cmake
  have make || need "make" make
  if ! have pkg-config; then
    # Without pkg-config the libraries cannot be looked for: they count as missing.
    need "pkg-config" pkg-config
    need "the ncursesw development files" libncurses-dev
    need "the cairo development files" libcairo2-dev
    if [ $want_tests -eq 1 ]; then
      need "GoogleTest" googletest libgtest-dev
      need "libvterm and its development files" libvterm-dev
    fi
    return 0
  fi
  pkg-config --exists ncursesw || need "the ncursesw development files" libncurses-dev
  # cairo's headers; the program opens the library itself (libcairo2) at run time.
  pkg-config --exists cairo || need "the cairo development files" libcairo2-dev
  # The monospace font of the PDF printouts and the charts.
  [ -f /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf ] || need "the DejaVu fonts" fonts-dejavu-core
  if [ $want_tests -eq 1 ]; then
    pkg-config --exists gtest gtest_main || need "GoogleTest" googletest libgtest-dev
    pkg-config --exists vterm || need "libvterm and its development files" libvterm-dev
    # The tests read PDF printouts back (pdftotext, pdftoppm) and parse CSV with Python.
    have pdftotext || need "poppler's PDF tools" poppler-utils
    have python3 || need "Python 3" python3
    # A decimal-comma locale is built for one test from the locale sources.
    [ -f /usr/share/i18n/locales/de_DE ] || need "the locale sources" locales
  fi
}

check
[ ${#missing[@]} -eq 0 ] && exit 0

echo "KALMIRA's build needs what is not found here:" >&2
printf '  - %s\n' "${missing[@]}" >&2
if ! have apt-get; then
  echo "Install these with the system's package manager, then run this again." >&2
  exit 1
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "On Debian, install them as root with:" >&2
  echo "  apt-get install -y ${packages[*]}" >&2
  exit 1
fi
echo "Installing the Debian packages: ${packages[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${packages[@]}"
check
if [ ${#missing[@]} -ne 0 ]; then
  echo "Still not found after the install:" >&2
  printf '  - %s\n' "${missing[@]}" >&2
  exit 1
fi
