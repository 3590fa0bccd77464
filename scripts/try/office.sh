# shellcheck shell=bash
# ./run writer and ./run calc: the word processor or the spreadsheet on a sample, with the seal extension, a USB key of
# 张三 (PIN 12345678), and a home and an office profile of their own. They stay until the next try of the same, so
# that a sealed document can be opened again: the home, with the documents and the key, in build/try-writer or
# build/try-calc, with a script "open-again" there.

# Makes the home in FOLDER afresh, the key and the profile with the extension, removing the last ones: sets tryout,
# profile, home and office.
prepare_office_try_out() {
    local folder=$PWD/$1 keys provision=build/sim/bin/provision last
    [[ -n ${DISPLAY:-} ]] || fail "the office suite needs a display"
    office=/usr/lib/libreoffice/program
    if [[ -f $folder/profile-folder ]]; then
        last=$(<"$folder/profile-folder")
        [[ $last != "${TMPDIR:-/tmp}"/vemo-office.* || ! -O $last ]] || rm -rf "$last"
    fi
    rm -rf "$folder"
    # The profile lies where another user may reach it (below), and the checkout need not be such a place.
    tryout=$(mktemp -d "${TMPDIR:-/tmp}/vemo-office.XXXXXX")
    chmod 755 "$tryout"
    profile="$tryout/profile"
    home="$folder/试用 家"
    mkdir -p "$folder"
    printf '%s\n' "$tryout" >"$folder/profile-folder"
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

# Converts a flat sample into the office suite's own format and opens it; COMMAND is the try's word for ./run.
open_office_sample() {
    local sample=$1 name=$2 format=$3 hint=$4 command=$5
    cp "$sample" "$home/$name.${sample##*.}"
    "$office/soffice" -env:UserInstallation="file://$profile" --headless --convert-to "$format" --outdir "$home" \
        "$home/$name.${sample##*.}" >/dev/null
    # Opens a document of the home again, as this try does, once the office suite has closed.
    cat >"${home%/*}/open-again" <<SCRIPT
#!/usr/bin/env bash
# Opens a document of this try of ./run $command again, with the seal extension and the key: the last one without FILE.
export HOME=$(printf %q "$HOME") XDG_CONFIG_HOME=$(printf %q "$XDG_CONFIG_HOME") \\
    XDG_DATA_HOME=$(printf %q "$XDG_DATA_HOME") XDG_STATE_HOME=$(printf %q "$XDG_STATE_HOME")
last=$(printf %q "$home/$name.$format")
exec $office/soffice -env:UserInstallation=$(printf %q "file://$profile") --norestore --nologo "\${1:-\$last}"
SCRIPT
    chmod +x "${home%/*}/open-again"
    say "$hint"
    local ended=0
    "$office/soffice" -env:UserInstallation="file://$profile" --norestore --nologo "$home/$name.$format" || ended=$?
    ((ended == 0)) || say "The office suite ended with status $ended"
    say "The documents stay in $home until the next ./run $command; ${home%/*}/open-again [FILE] opens one again," \
        "which verifies its seals"
    return "$ended"
}

try_writer() {
    local tryout profile home office
    prepare_office_try_out build/try-writer
    open_office_sample tests/eseal/writer/contract.fodt 采购合同 odt \
        "Writer opens $home/采购合同.odt: 添加样章 on the toolbar, then 文档签章... on the seal's menu" writer
}

try_calc() {
    local tryout profile home office
    prepare_office_try_out build/try-calc
    open_office_sample scripts/try/quote.fods 报价单 ods \
        "Calc opens $home/报价单.ods: 添加样章 on the toolbar or the VEMO签章 menu, then 文档签章... on the seal's menu" calc
}
