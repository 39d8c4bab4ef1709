# shellcheck shell=bash
# Shared helpers of scripts/test and scripts/demo (sourced, not run).

PBR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
PBR_JOBS="${PBR_JOBS:-$(nproc)}"
PBR_START_SECONDS=$SECONDS

section() {
  printf '\n==== %s ====\n' "$*"
}

note() {
  printf -- '-- %s\n' "$*"
}

die() {
  printf 'ERROR: %s\n' "$*" >&2
  exit 1
}

elapsed() {
  local s=$((SECONDS - ${1:-$PBR_START_SECONDS}))
  printf '%dm%02ds' $((s / 60)) $((s % 60))
}

# ensure_packages PKG...: installs the Debian packages that are missing.
# Fast when everything is present: apt-get runs only for a missing package.
ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    if [[ "$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null)" != installed ]]; then
      missing+=("$pkg")
    fi
  done
  if ((${#missing[@]} == 0)); then
    note "all ${#} Debian packages present"
    return 0
  fi
  note "installing: ${missing[*]}"
  local sudo=()
  if ((EUID != 0)); then
    command -v sudo >/dev/null || die "not root and no sudo: install ${missing[*]}"
    sudo=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q "${missing[@]}" </dev/null
}

# configure PRESET: cmake --preset PRESET. A build folder left by another
# generator or another source tree is reset first (its cache would refuse).
configure() {
  local preset=$1 dir
  dir="$(preset_dir "$preset")"
  local cache="$dir/CMakeCache.txt"
  if [[ -f "$cache" ]]; then
    local gen home
    gen="$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$cache")"
    home="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache")"
    if [[ "$gen" != Ninja || "$home" != "$PBR_ROOT" ]]; then
      note "resetting $dir (configured with '$gen' for '$home')"
      rm -rf "$cache" "$dir/CMakeFiles"
    fi
  fi
  cmake --preset "$preset" --log-level=WARNING
}

build() {
  cmake --build --preset "$1" -j "$PBR_JOBS"
}

preset_dir() {
  case $1 in
    default) echo "$PBR_ROOT/build" ;;
    *) echo "$PBR_ROOT/build-$1" ;;
  esac
}
