# shellcheck shell=bash
# ./run web: the example web pages, with the bridge host, a local verification server and a USB key of 张三 with his
# seal (PIN 12345678), in a try-out home of its own, until Ctrl+C. The page and the host take free ports, or those
# that page_port and bridge_port name.
try_web() {
    readonly try_home="$PWD/build/try-web"
    readonly user_home=$HOME
    keep_display_authority
    rm -rf "$try_home"
    private_folder "$try_home"
    install -d -m 0700 "$try_home"/{.config,.local/share,.local/state,run,tmp,page}
    export HOME=$try_home XDG_CONFIG_HOME=$try_home/.config XDG_DATA_HOME=$try_home/.local/share \
        XDG_STATE_HOME=$try_home/.local/state XDG_RUNTIME_DIR=$try_home/run TMPDIR=$try_home/tmp
    mkdir -p -m 0700 "$XDG_CONFIG_HOME/vemo"

    cp -r build/sim/bin/samples/authority "$try_home/authority"
    build/sim/bin/provision trust "$try_home/authority"
    local keys="$XDG_DATA_HOME/vemo_keys"
    mkdir -p "$keys"
    build/sim/bin/provision key "$try_home/authority" "$keys/张三" --name 张三 --pin 12345678 >/dev/null
    build/sim/bin/provision seal "$try_home/authority" "$keys/张三" >/dev/null
    # A program folder of the try's own, linked to the built one, whose reader signs with the mouse where no signing
    # pad is plugged in and shows the field that the page asks for. sed replaces the settings, not the built ones.
    local program=$try_home/program
    cp -al build/bin "$program"
    sed -i 's/^ScriptDevice=0/ScriptDevice=7/; s/^DocDisplayPos=0/DocDisplayPos=1/' "$program/AppConfig.ini"

    started=()
    trap 'kill "${started[@]}" 2>/dev/null; wait' EXIT
    # The environment check opens a camera: where the computer has none, a simulated one stands in.
    if ! compgen -G '/dev/video*' >/dev/null; then
        export VEMO_SIMULATED_DEVICES=$try_home/devices
        coproc camera { exec build/sim/bin/sim_devices --camera; }
        started+=("$camera_PID")
    fi
    build/sim/bin/verification_server "$try_home/authority" --client-ini "$XDG_CONFIG_HOME/vemo/QuillorClient.ini" \
        >"$try_home/verification_server.out" &
    started+=($!)

    # The page first, on the port asked for or a free one, as the host admits only the sites listed when it starts.
    # The folder "page" comes first, so that its bridge.js, which names the host's port, is the one served.
    : >"$try_home/page.out" && : >"$try_home/host.out"
    build/sim/bin/webpage_server "${page_port:-0}" "$try_home/page" docs/web-example build/bin >"$try_home/page.out" \
        2>&1 &
    started+=($!)
    page_port=$(listening_port "$try_home/page.out" "the page's server" --page-port) || exit 1
    printf '[Bridge]\nPort=%s\n[Origins]\nexample=http://127.0.0.1:%s\n' "${bridge_port:-0}" "$page_port" \
        >"$XDG_CONFIG_HOME/vemo/WebBridge.ini"
    "$program/WebBridgeHost" >"$try_home/host.out" 2>&1 &
    started+=($!)
    bridge_port=$(listening_port "$try_home/host.out" "the bridge host" --bridge-port) || exit 1
    { cat build/bin/bridge.js && printf '\nWebBridge.configure({ host: "https://127.0.0.1:%s" });\n' "$bridge_port"; } \
        >"$try_home/page/bridge.js"
    trust_try_host "$user_home" "$XDG_DATA_HOME/vemo/WebBridge/host-certificate.pem"

    say "Open http://127.0.0.1:$page_port/ in Chromium or Firefox on this display (restart it if it was running)," \
        "or .../seal.html for a sealed form (PIN 12345678); the bridge host listens on port $bridge_port." \
        "Ctrl+C ends the servers"
    wait -n
}

# listening_port OUTPUT WHO OPTION: the port that the server just started announces in OUTPUT; fails, naming the
# option that moves it, when the server ends first.
listening_port() {
    local output=$1 who=$2 option=$3 port
    for _ in {1..100}; do
        port=$(sed -n 's/^listening on port \([0-9]*\).*/\1/p' "$output")
        [[ -z $port ]] || { echo "$port" && return; }
        kill -0 "${started[-1]}" 2>/dev/null || break
        sleep 0.1
    done
    # The host's own advice on moving its port does not hold here: this try writes the host's settings itself.
    fail "$who did not start: $(sed 's/; move the host with .*//' "$output"). ./run web $option N asks for another" \
        "port; without $option it takes a free one"
}

# The host of the try proves itself with a certificate of its own, which the user's own browsers are to trust: the
# host did so for the browsers of the try's home; this does it for those of the user's home, under a name of the
# try's own, in place of an earlier try's.
trust_try_host() {
    local home=$1 certificate=$2 nickname="InkDesk web bridge host (./run web)" store
    command -v certutil >/dev/null || fail "certutil is missing: sudo apt install libnss3-tools"
    [[ -e $home/.pki/nssdb/cert9.db ]] ||
        { mkdir -p -m 0700 "$home/.pki/nssdb" && certutil -N -d "sql:$home/.pki/nssdb" --empty-password; }
    for store in "$home/.pki/nssdb" "$home"/.mozilla/firefox/*/; do
        [[ -e $store/cert9.db ]] || continue
        while certutil -D -d "sql:$store" -n "$nickname" 2>/dev/null; do :; done
        certutil -A -d "sql:$store" -n "$nickname" -t "P,," -i "$certificate"
    done
}
