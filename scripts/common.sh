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

# build PRESET [TARGET...]. One build at a time in a folder: a second ./run or ./test waits for the first one's.
build() {
    local preset=$1 folder lock
    shift
    folder=$(build_folder "$preset")
    mkdir -p "$folder"
    exec {lock}>>"$folder/.build-lock"
    if ! flock -n "$lock"; then
        say "Waiting for another build in $folder to end"
        flock "$lock"
    fi
    say "Building ($preset)"
    [[ -f $folder/build.ninja ]] || cmake --preset "$preset" --log-level=WARNING >&2
    cmake --build "$folder" ${1:+--target "$@"} >&2
    exec {lock}>&-
}

# hold_try_home FOLDER WHAT: a try-out home is used by one try at a time, which holds it until it and everything that
# it started have ended. A second try of the same home, WHAT, is refused at once, before it builds or removes anything.
hold_try_home() {
    local folder=$1 what=$2 lock=$1.lock holder
    mkdir -p "$(dirname "$folder")"
    exec {try_home_lock}>>"$lock"
    if ! flock -n "$try_home_lock"; then
        holder=$(cat "$lock" 2>/dev/null)
        fail "$what: another ./run runs in $folder${holder:+ (pid $holder)}; wait for it to end. Nothing was written."
    fi
    printf '%s\n' "$$" >"$lock"
}

# Before a try points HOME elsewhere: X programs look for the desktop's cookie in ~/.Xauthority when XAUTHORITY does
# not name it, and the try's home has none.
keep_display_authority() {
    if [[ -n ${DISPLAY:-} && -z ${XAUTHORITY:-} && -f $HOME/.Xauthority ]]; then
        export XAUTHORITY=$HOME/.Xauthority
    fi
}

# A folder that only this user may enter, made if need be.
private_folder() {
    mkdir -p "$1"
    chmod 0700 "$1"
}

# Makes try_out_home, build/try-out, afresh, so that nothing of an earlier try remains, and points HOME and the XDG
# folders into it. The try-out tool gives it an authority, a USB key and settings of its own. Nobody but this user may
# read it: it holds the documents, their signed copies and the key.
make_try_out_home() {
    try_out_home=$PWD/build/try-out
    local home=$try_out_home
    keep_display_authority
    rm -rf "$home"
    private_folder "$home"
    install -d -m 0700 "$home"/{home,cache,config,data,state,tmp,run}
    export HOME=$home/home XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
        XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/run TMPDIR=$home/tmp
    unset VEMO_SIMULATED_DEVICES
}
