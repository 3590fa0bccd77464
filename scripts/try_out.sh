# shellcheck shell=bash
# A private home for trying the suite: an authority, a USB key, the local verification server and a sample contract.
# Sourced by ./run after the build.

try_out_home() { echo "$PWD/build/try-out"; }

# Makes the home once; later runs keep its key, its PIN tries and what the server has stored.
prepare_try_out() {
    local home sim
    home=$(try_out_home)
    sim=$PWD/build/sim/bin
    export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
        XDG_STATE_HOME=$home/.local/state XDG_CACHE_HOME=$home/.cache
    [[ -f $home/contract.pdf ]] && return
    say "Making a try-out home in $home"
    mkdir -p "$home"
    chmod 700 "$home"
    "$sim/provision" authority "$home/authority" >/dev/null
    "$sim/provision" trust "$home/authority" >/dev/null
    "$sim/provision" key "$home/authority" "$XDG_DATA_HOME/vemo_keys/1" --name 张三 --pin 12345678 >/dev/null
    "$sim/sample-contract" "$home/contract.pdf"
}

# Starts the local verification server for the try-out home, and ends it when the script does.
start_verification_server() {
    local home log
    home=$(try_out_home)
    log=$home/verification_server.log
    "$PWD/build/sim/bin/verification_server" "$home/authority" \
        --client-ini "$XDG_CONFIG_HOME/vemo/QuillorClient.ini" >"$log" 2>&1 &
    local server=$!
    # shellcheck disable=SC2064
    trap "kill $server 2>/dev/null" EXIT
    for _ in $(seq 100); do
        grep -q '^listening on port' "$log" && break
        kill -0 "$server" 2>/dev/null || fail "the verification server did not start: $(cat "$log")"
        sleep 0.1
    done
    say "The verification server $(head -1 "$log"); documents submitted to it go to $home/authority/submissions"
}

try_out() {
    prepare_try_out
    start_verification_server
    if [[ -z ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]]; then
        say "No display: the reader is not opened"
        return
    fi
    say "Opening the reader on the sample contract; the key's PIN is 12345678"
    build/bin/InkDesk "$(try_out_home)/contract.pdf" || true
}
