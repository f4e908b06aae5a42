# shellcheck shell=bash
# Shared by the scripts in tools/: installing what is missing from Debian, the project's own
# node, and the configure-build-test round of one build folder. Sourced, never run.
#
# Debian 12 is the base these scripts set up. Elsewhere they stop with the list of packages a
# reader would have to find by hand instead of failing somewhere later.

qav_script=${qav_script:-tools/$(basename "$0")}

qav_die() {
  echo "$qav_script: $*" >&2
  exit 1
}

# Runs a command as root: directly when we are root, else through sudo. A bare Debian has no
# sudo, and "sudo: command not found" says nothing about what the reader should do.
qav_as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    # Asked once up front, so that a command that fails is not taken for a refusal.
    sudo true || qav_die "sudo refused: run as root, or be in sudo's group (adduser $(id -un) sudo)"
    sudo "$@"
  else
    qav_die "installing Debian packages needs root: run as root, or install sudo and be in its group"
  fi
}

qav_missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

qav_apt_updated=""

# qav_apt_install [--no-recommends] PACKAGE...: installs those that are not installed yet, never
# asking anything. Debian starts some packages as services on every address when they are
# installed (nginx); the tests want only the programs, so for the install alone a policy that
# refuses service starts is put in place, where the machine has none of its own.
qav_apt_install() {
  local options=()
  if [ "${1:-}" = --no-recommends ]; then
    options+=(--no-install-recommends)
    shift
  fi
  local missing
  mapfile -t missing < <(qav_missing_packages "$@")
  ((${#missing[@]})) || return 0
  if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
    qav_die "no apt-get here (these scripts set up Debian 12); install by hand: ${missing[*]}"
  fi
  echo "$qav_script: installing from Debian: ${missing[*]}" >&2
  if [ -z "$qav_apt_updated" ]; then
    qav_as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    qav_apt_updated=1
  fi
  local policy=/usr/sbin/policy-rc.d own_policy="" status=0
  if [ ! -e "$policy" ]; then
    qav_as_root sh -c "printf '#!/bin/sh\nexit 101\n' >$policy && chmod 755 $policy"
    own_policy=1
  fi
  # dpkg talks at length even when apt is quiet; what it said is shown only when it fails.
  local log
  log=$(mktemp)
  qav_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${options[@]}" \
    "${missing[@]}" >"$log" 2>&1 || status=$?
  [ -z "$own_policy" ] || qav_as_root rm -f "$policy"
  if ((status != 0)); then
    tail -n 30 "$log" >&2
    rm -f "$log"
    qav_die "apt-get could not install: ${missing[*]}"
  fi
  rm -f "$log"
}

# The JavaScript side (the page's build steps and its browser tests) runs on a node of the
# project's choosing, not on whatever the machine has: Debian 12's node 18 and npm 9 cannot run
# the tests or read the lock file. tools/node/package-lock.json pins node 20 (the npm
# registry's node-linux-<cpu> packages) and npm 10; any npm fetches them, so on a bare Debian
# its own npm does it once. Afterwards PATH starts with the pinned node and npm.
qav_node_env() {
  local root=$PWD/tools/node cpu
  case "$(uname -m)" in
    x86_64) cpu=x64 ;;
    aarch64) cpu=arm64 ;;
    *) qav_die "the npm registry has no pinned node for $(uname -m)" ;;
  esac
  # The package's own bin folder, not node_modules/.bin: Debian's npm links no "node" there.
  local bin=$root/node_modules/node-linux-$cpu/bin
  if [ ! -x "$bin/node" ] || [ ! -x "$root/node_modules/.bin/npm" ] ||
    [ "$root/package-lock.json" -nt "$root/node_modules/.package-lock.json" ]; then
    if ! command -v npm >/dev/null; then
      qav_apt_install npm
    fi
    echo "$qav_script: fetching the pinned node and npm (tools/node/package-lock.json)" >&2
    npm ci --prefix "$root" --no-audit --no-fund --loglevel=error ||
      qav_die "npm could not fetch the pinned node and npm from the npm registry"
    [ -x "$bin/node" ] || qav_die "the npm registry has no pinned node for $(uname -m)"
  fi
  # npm's script starts with `env node`, so it runs on the pinned node too.
  export PATH="$bin:$root/node_modules/.bin:$PATH"
}

# qav_source_files PATTERN...: the project's files that match, from git where this is a
# checkout, else from the tree as it is (a source archive has no .git).
qav_source_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -- "$@"
  else
    local p names=()
    for p in "$@"; do
      ((${#names[@]} == 0)) || names+=(-o)
      names+=(-path "./$p")
    done
    find . \( -path ./node_modules -o -path './build*' -o -path ./tools/node/node_modules \) -prune -o \
      -type f \( "${names[@]}" \) -print | sed 's|^\./||' | sort
  fi
}

# qav_build_and_test DIR [CMAKE OPTION...]: configures DIR with Ninja, builds it and runs its
# tests, failing on a folder with no tests at all.
qav_build_and_test() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DQAV_TESTS=ON -DQAV_WERROR=ON -DQAV_BENCHMARKS=OFF "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$(nproc)"
}
