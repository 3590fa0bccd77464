# shellcheck shell=bash
# ./run writer and ./run calc: the word processor or the spreadsheet on a sample, with the seal extension, a USB key of
# 张三 (PIN 12345678), and a home and an office profile of their own, which go away when the office suite closes.

# Makes the home, the key and the profile with the extension: sets tryout, profile, home and office.
prepare_office_try_out() {
    [[ -n ${DISPLAY:-} ]] || fail "the office suite needs a display"
    local keys provision=build/sim/bin/provision
    office=/usr/lib/libreoffice/program
    tryout=$(mktemp -d "${TMPDIR:-/tmp}/vemo-office.XXXXXX")
    # The folder's name goes into the trap now: the variable is local and gone by the time the shell exits.
    # shellcheck disable=SC2064
    trap "rm -rf $(printf %q "$tryout")" EXIT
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
}

# Converts a flat sample into the office suite's own format and opens it.
open_office_sample() {
    local sample=$1 name=$2 format=$3 hint=$4
    cp "$sample" "$home/$name.${sample##*.}"
    "$office/soffice" -env:UserInstallation="file://$profile" --headless --convert-to "$format" --outdir "$home" \
        "$home/$name.${sample##*.}" >/dev/null
    say "$hint"
    "$office/soffice" -env:UserInstallation="file://$profile" --norestore --nologo "$home/$name.$format"
}

try_writer() {
    local tryout profile home office
    prepare_office_try_out
    open_office_sample tests/eseal/writer/contract.fodt 采购合同 odt \
        "Writer opens $home/采购合同.odt: 添加样章 on the toolbar, then 文档签章... on the seal's menu"
}

try_calc() {
    local tryout profile home office
    prepare_office_try_out
    open_office_sample tests/eseal/calc/workbook.fods 报价单 ods \
        "Calc opens $home/报价单.ods: 添加样章 on the toolbar or the VEMO签章 menu, then 文档签章... on the seal's menu"
}
