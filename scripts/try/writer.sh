# shellcheck shell=bash
# ./run writer: Writer on a sample contract, with the seal extension, a USB key of 张三 (PIN 12345678), and a home and
# an office profile of its own, which go away when Writer closes.
try_writer() {
    [[ -n ${DISPLAY:-} ]] || fail "Writer needs a display"
    local tryout profile home keys office=/usr/lib/libreoffice/program provision=build/sim/bin/provision
    tryout=$(mktemp -d "${TMPDIR:-/tmp}/vemo-writer.XXXXXX")
    trap 'rm -rf "$tryout"' EXIT
    chmod 755 "$tryout"
    profile="$tryout/profile"
    home="$tryout/试用 家"
    export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
    export XDG_STATE_HOME="$home/.local/state"
    keys="$XDG_DATA_HOME/vemo_keys"
    mkdir -p "$home" "$keys"

    "$provision" authority "$home/authority" >/dev/null
    "$provision" trust "$home/authority" >/dev/null
    "$provision" key "$home/authority" "$keys/张三" --name 张三 --pin 12345678 >/dev/null
    "$provision" seal "$home/authority" "$keys/张三" >/dev/null

    # The office suite installs no extension of a user's own for root, so another user does it in the profile.
    cp build/bin/VemoSeal.oxt "$tryout/"
    if ((EUID == 0)); then
        mkdir -p "$profile"
        chown nobody "$profile"
        runuser -u nobody -- env -i PATH=/usr/bin:/bin HOME="$tryout" "$office/unopkg" add \
            -env:UserInstallation="file://$profile" "$tryout/VemoSeal.oxt"
        rm -f "$profile/.lock"
    else
        "$office/unopkg" add -env:UserInstallation="file://$profile" "$tryout/VemoSeal.oxt"
    fi

    cp tests/eseal/writer/contract.fodt "$home/采购合同.fodt"
    "$office/soffice" -env:UserInstallation="file://$profile" --headless --convert-to odt --outdir "$home" \
        "$home/采购合同.fodt" >/dev/null
    say "Writer opens $home/采购合同.odt: 添加样章 on the toolbar, then 文档签章... on the seal's menu"
    "$office/soffice" -env:UserInstallation="file://$profile" --norestore --nologo "$home/采购合同.odt"
}
