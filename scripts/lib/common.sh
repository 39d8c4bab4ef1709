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

# ensure_packages PKG...: installs the Debian packages that are missing, and
# only what they need (no recommended extras). Nothing already installed is
# upgraded: when the missing packages would need that, it stops and says
# which. apt's output goes to build-logs/apt.log; the terminal gets one line.
ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    if [[ "$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null)" != installed ]]; then
      missing+=("$pkg")
    fi
  done
  if ((${#missing[@]} == 0)); then
    PBR_PACKAGES_RESULT="all ${#} Debian packages present"
    note "$PBR_PACKAGES_RESULT"
    return 0
  fi
  local sudo=()
  if ((EUID != 0)); then
    command -v sudo >/dev/null || die "not root and no sudo: install ${missing[*]}"
    sudo=(sudo)
  fi
  local log="$PBR_ROOT/build-logs/apt.log" t=$SECONDS
  mkdir -p "$(dirname "$log")"
  note "installing ${#missing[@]} missing Debian packages: ${missing[*]} (apt's output: ${log#"$PBR_ROOT/"})"
  export DEBIAN_FRONTEND=noninteractive
  local install=(apt-get install -y -q --no-install-recommends --no-upgrade)
  {
    "${sudo[@]}" apt-get update -q || return 1
    # The plan first: an installed package it would upgrade stops the install.
    "${sudo[@]}" "${install[@]}" --simulate "${missing[@]}" </dev/null
  } >"$log" 2>&1 || { tail -n 20 "$log"; die "apt-get failed (see ${log#"$PBR_ROOT/"})"; }
  local upgrades
  upgrades="$(sed -n 's/^Inst \([^ ]*\) \[.*/\1/p' "$log" | tr '\n' ' ')"
  [[ -z "$upgrades" ]] ||
    die "installing ${missing[*]} would upgrade installed packages ($upgrades); upgrade them first if that is wanted"
  "${sudo[@]}" "${install[@]}" "${missing[@]}" </dev/null >>"$log" 2>&1 ||
    { tail -n 20 "$log"; die "apt-get install failed (see ${log#"$PBR_ROOT/"})"; }
  PBR_PACKAGES_RESULT="$(grep -m1 -E '^[0-9]+ upgraded, [0-9]+ newly installed' "$log" | sed 's/, [0-9]* to remove.*//'); $(grep -m1 -E '^Need to get' "$log" | sed 's/\.$//')"
  note "$PBR_PACKAGES_RESULT ($(elapsed "$t"))"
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
  local log="$PBR_ROOT/build-logs/configure-$preset.log"
  mkdir -p "$(dirname "$log")"
  cmake --preset "$preset" --log-level=WARNING >"$log" 2>&1 ||
    { cat "$log"; die "configuring preset $preset failed (see ${log#"$PBR_ROOT/"})"; }
}

# quiet_build PRESET [TARGET...]: builds the preset (or its TARGETs) with
# the output in build-logs/; the terminal gets one line, and the errors when
# it fails.
quiet_build() {
  local preset=$1
  shift
  local log="$PBR_ROOT/build-logs/build-$preset.log" targets=()
  (($# == 0)) || targets=(--target "$@")
  mkdir -p "$(dirname "$log")"
  if ! cmake --build --preset "$preset" -j "$PBR_JOBS" "${targets[@]}" >"$log" 2>&1; then
    grep -E -A8 'error|FAILED' "$log" | head -n 80
    die "the $preset build failed (see ${log#"$PBR_ROOT/"})"
  fi
  local warnings
  warnings="$(grep -c 'warning:' "$log" || true)"
  note "built $preset${targets[*]:+ (${*})}: $( ((warnings == 0)) && echo 'no warning' || echo "$warnings warnings (see ${log#"$PBR_ROOT/"})")"
}

preset_dir() {
  case $1 in
    default) echo "$PBR_ROOT/build" ;;
    *) echo "$PBR_ROOT/build-$1" ;;
  esac
}
