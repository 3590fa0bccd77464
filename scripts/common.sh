# shellcheck shell=bash
# What ./run, ./test and .ci/run share. Sourcing this file changes to the root of the checkout.

cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1

say() { printf '\033[1m==> %s\033[0m\n' "$*" >&2; }
fail() { printf 'error: %s\n' "$*" >&2; exit 1; }

# Runs a command in a UTF-8 locale, where the caller's is another, such as the POSIX locale of a bare shell. Some tools
# take file names in the locale's encoding: in the POSIX locale, CPack cannot pack a file whose path holds Chinese.
# The suite's own programs do not depend on the locale.
in_utf8_locale() {
    if [[ $(locale charmap 2>/dev/null) == UTF-8 ]]; then
        "$@"
    else
        LC_ALL=C.UTF-8 "$@"
    fi
}

as_root() {
    if ((EUID == 0)); then
        "$@"
    elif command -v sudo >/dev/null; then
        sudo "$@"
    else
        fail "this needs root or sudo: $*"
    fi
}

# The packages in the named sections of the list.
packages_of() {
    awk -v wanted=" $* " '
        /^\[/ { on = index(wanted, " " substr($0, 2, length($0) - 2) " "); next }
        on && /^[a-z0-9]/' packaging/packages.txt
}

install_missing() {
    local missing
    mapfile -t missing < <(comm -23 <(printf '%s\n' "$@" | sort -u) \
        <(dpkg-query -W -f '${db:Status-Status} ${Package}\n' | awk '$1 == "installed" { print $2 }' | sort -u))
    ((${#missing[@]})) || return 0
    say "Installing ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -qq --no-install-recommends "${missing[@]}" >/dev/null
}

install_sections() {
    local packages
    mapfile -t packages < <(packages_of "$@")
    install_missing "${packages[@]}"
}

build_folder() { if [[ $1 == release ]]; then echo build; else echo "build-$1"; fi; }

# build PRESET [TARGET...]
build() {
    local preset=$1 folder
    shift
    folder=$(build_folder "$preset")
    say "Building ($preset)"
    [[ -f $folder/build.ninja ]] || cmake --preset "$preset" --log-level=WARNING >&2
    cmake --build "$folder" ${1:+--target "$@"} >&2
}

# Makes try_out_home, build/try-out, afresh, so that nothing of an earlier try remains, and points HOME and the XDG
# folders into it. The try-out tool gives it an authority, a USB key and settings of its own.
make_try_out_home() {
    try_out_home=$PWD/build/try-out
    local home=$try_out_home
    rm -rf "$home"
    mkdir -p "$home"/{home,cache,config,data,state,tmp}
    install -d -m 0700 "$home/run"
    export HOME=$home/home XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
        XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/run TMPDIR=$home/tmp
    unset VEMO_SIMULATED_DEVICES
}
