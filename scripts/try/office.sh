# shellcheck shell=bash
# ./run writer and ./run calc: the word processor or the spreadsheet on a sample, with the seal extension, a USB key of
# 张三 (PIN 12345678), and a home and an office profile of their own. They stay until the next try of the same, so
# that a sealed document can be opened again: the home, with the documents and the key, in build/try-writer or
# build/try-calc, with a script "open-again" there.

# A user and group id that no account has, so that no process but those that root starts with it can act as it.
id_of_no_account() {
    local id
    for _ in {1..32}; do
        # Clear of the ids that accounts, containers and foreign files use, and of the sign bit.
        id=$((0x70000000 + SRANDOM % 0x0FFD0000))
        if ! getent passwd "$id" >/dev/null && ! getent group "$id" >/dev/null && ! pgrep -U "$id" >/dev/null; then
            echo "$id"
            return
        fi
    done
    return 1
}

# Adds the extension OXT to the office profile PROFILE, which it makes. The office suite adds no extension of a
# user's own for root, so for root an id that no account has does it, in a profile that this id alone may write
# meanwhile: what any account, nobody's among them, put there would run in root's office suite.
add_extension() {
    local profile=$1 oxt=$2 id
    if ((EUID != 0)); then
        "$office/unopkg" add -env:UserInstallation="file://$profile" "$oxt"
        return
    fi
    id=$(id_of_no_account) || fail "no free user id to add the office extension with"
    mkdir -p "$profile"
    chown "$id:$id" "$profile"
    setpriv --reuid="$id" --regid="$id" --clear-groups -- env -i PATH=/usr/bin:/bin HOME="$profile" \
        "$office/unopkg" add -env:UserInstallation="file://$profile" "$oxt"
    # Nothing of that id may stay behind holding a file of the profile open.
    pkill -KILL -U "$id" || true
    rm -f "$profile/.lock"
    chown -R root: "$profile"
}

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
    # The profile lies where another user may reach it while the extension is added (below), and the checkout need
    # not be such a place.
    tryout=$(mktemp -d "${TMPDIR:-/tmp}/vemo-office.XXXXXX")
    chmod 755 "$tryout"
    profile="$tryout/profile"
    home="$folder/试用 家"
    private_folder "$folder"
    printf '%s\n' "$tryout" >"$folder/profile-folder"
    keep_display_authority
    export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
    export XDG_STATE_HOME="$home/.local/state"
    keys="$XDG_DATA_HOME/vemo_keys"
    mkdir -p "$home" "$keys"

    "$provision" authority "$home/authority" >/dev/null
    "$provision" trust "$home/authority" >/dev/null
    "$provision" key "$home/authority" "$keys/张三" --name 张三 --pin 12345678 >/dev/null
    "$provision" seal "$home/authority" "$keys/张三" >/dev/null

    cp build/bin/VemoSeal.oxt "$tryout/"
    add_extension "$profile" "$tryout/VemoSeal.oxt"
    # The office suite keeps the recent documents, and backups of them, in the profile: it is this user's alone.
    chmod 0700 "$tryout"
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
