# shellcheck shell=bash
# ./run tray: the certificate tray in a try-out home of its own. A plugged-in key brings notices from a local notice
# server, and another brings the expiry reminder. Without a display it runs on a virtual one and takes screenshots.

# Waits up to ten seconds for a text in a file, which may be GBK as the tray's log is.
wait_for_text() {
    local text=$1 file=$2
    for _ in $(seq 100); do
        iconv -c -f gbk -t utf-8 "$file" 2>/dev/null | grep -qF -- "$text" && return 0
        sleep 0.1
    done
    fail "nothing said \"$text\" in $file"
}

# A key for NAME that expires in DAYS, plugged in at once. ID is the serial that the notice server is told.
plug_in_key() {
    local name=$1 days=$2 id=$3 made=$TRY_HOME/made/$1
    build/sim/bin/provision key "$TRY_HOME/authority" "$made" --name "$name" --pin 12345678 \
        --valid-until $((days * 86400 + 3600)) >/dev/null
    sed -i "s/^Container=.*/Container=$id/" "$made/key.ini"
    mv "$made" "$XDG_DATA_HOME/vemo_keys/"
}

try_tray() {
    local folder shots=
    TRY_HOME=$(mktemp -d)
    keep_display_authority
    STARTED=()
    trap 'kill "${STARTED[@]}" 2>/dev/null || true; rm -rf "$TRY_HOME"' EXIT
    export HOME=$TRY_HOME XDG_CONFIG_HOME=$TRY_HOME/.config XDG_DATA_HOME=$TRY_HOME/.local/share \
        XDG_STATE_HOME=$TRY_HOME/.local/state XDG_RUNTIME_DIR=$TRY_HOME/run
    mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
    mkdir -p "$XDG_DATA_HOME/vemo_keys" "$XDG_STATE_HOME/vemo" "$TRY_HOME/made" "$TRY_HOME/server"

    say "Making a CA and a notice server"
    build/sim/bin/provision authority "$TRY_HOME/authority"
    build/sim/bin/provision trust "$TRY_HOME/authority"
    cat >"$TRY_HOME/server/reply.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<res>
  <link type="link" url="{base}/page/renew" paramtype="envsn">CA资讯</link>
  <link type="link" url="{base}/page/guide">办事指南</link>
  <link type="link" url="{base}/page/help" paramtype="entityid">自助服务</link>
  <link type="notice" url="{base}/page/maintenance">系统维护通知：本周六暂停证书更新服务</link>
</res>
XML
    build/sim/bin/notice_server "$TRY_HOME/server" >"$TRY_HOME/server.log" &
    STARTED+=($!)
    wait_for_text "listening on" "$TRY_HOME/server.log"

    # The tray reads its settings beside itself, so it runs from a program folder of its own.
    folder=$TRY_HOME/program
    mkdir -p "$folder"
    cp -r build/bin/{VemoKeyTray,libVemoKeyTrayWeb.so,libZRQAppCOM.so,ZRQAppCOM.ini,TimeDur.cfg,DriverCfg,data} \
        "$folder/"
    printf '[WLAN]\nwlanType=0\nAdapterAdress=%s\n' "$(sed -n 's/^listening on //p' "$TRY_HOME/server.log")" \
        >"$folder/data/mateinternet.ini"

    # Without a display the tray runs on a virtual one, and screenshots stand in for a person's look. Only the
    # programs given its cookie may connect to it: no other user sees or drives what it shows.
    if [[ -z ${DISPLAY:-} ]]; then
        shots=$PWD/build/try-tray
        private_folder "$shots"
        export XAUTHORITY=$TRY_HOME/xauthority
        # The file is there before xauth writes it, which would otherwise say that it is not.
        (umask 077 && : >"$XAUTHORITY" &&
            printf 'ffff 0000  0000  0012 %s 0010 %s\n' "$(printf MIT-MAGIC-COOKIE-1 | od -An -tx1 | tr -d ' \n')" \
                "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')" | xauth -q -f "$XAUTHORITY" nmerge -)
        # It tries the display numbers in turn, and says so of each one that is taken: that goes to its log.
        Xvfb -displayfd 3 -auth "$XAUTHORITY" -nolisten tcp 3>"$TRY_HOME/display" 2>"$TRY_HOME/xvfb.log" &
        STARTED+=($!)
        wait_for_text "" "$TRY_HOME/display"
        export DISPLAY=:$(cat "$TRY_HOME/display")
    fi
    say "Starting the tray"
    "$folder/VemoKeyTray" &
    STARTED+=($!)
    sleep 2

    say "Plugging in 张三's key: the notice server names its channels"
    plug_in_key 张三 30 ENV01
    wait_for_text "page /page/renew?uniqueid=ENV01" "$TRY_HOME/server.log"
    if [[ -n $shots ]]; then
        sleep 2
        import -window root "$shots/notices.png"
    fi

    say "Without a notice server, 李四's key brings the reminder"
    printf '[WLAN]\nwlanType=1\n' >"$folder/data/mateinternet.ini"
    rm -rf "$XDG_DATA_HOME/vemo_keys/张三"
    plug_in_key 李四 12 ENV02
    wait_for_text "检查证书有效期完成" "$XDG_STATE_HOME/vemo/vemoKeyTray.log"
    if [[ -n $shots ]]; then
        sleep 0.5
        import -window root "$shots/reminder.png"
        say "Screenshots: $shots/notices.png and $shots/reminder.png"
    else
        read -rp "Press Enter to end the tray. "
    fi
}
