# What every DOS test script checks before it runs a program on a PC.
# Sourced.
#
#   need_pc COMMAND PACKAGES  the PC's program must be there, else status 77
#                             (skipped); PACKAGES says which Debian packages
#                             bring it, e.g. "Debian package dosbox"
#   need_com FILE             the .COM file must have been built, else
#                             status 1
#   fresh_work DIR            DIR there and empty

need_pc() {
  if ! command -v "$1" >/dev/null; then
    echo "SKIPPED: $1 is not installed ($2, which ./test.sh installs)"
    exit 77
  fi
}

need_com() {
  if [ ! -f "$1" ]; then
    echo "FAIL: $1 is missing: build the DOS programs first (cmake --build <build> --target dos)"
    exit 1
  fi
}

fresh_work() {
  rm -rf "$1"
  mkdir -p "$1"
}
