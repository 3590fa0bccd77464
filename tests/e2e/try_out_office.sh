#!/usr/bin/env bash
# ./run writer and ./run calc as root: the office suite adds no extension of a user's own for root, so another id adds
# it to the try's profile. No account may have that id, nobody's neither, or what that account put into the profile
# meanwhile would run in root's office suite; once it is in, the profile is root's alone.
set -uo pipefail
checkout=$1
((EUID == 0)) || { echo "only root adds the extension so" && exit 77; }
source "$checkout/scripts/common.sh"
source scripts/try/office.sh
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
chmod 755 "$folder"
# The office suite's tool, played: it tells who ran it, and what it may do there.
office=$folder/program
mkdir "$office"
cat >"$office/unopkg" <<'STUB'
#!/bin/sh
profile=${2#-env:UserInstallation=file://}
mkdir -p "$profile/user" && id -u >"$profile/user/who" && id -G >>"$profile/user/who"
STUB
chmod 755 "$office/unopkg"
touch "$folder/VemoSeal.oxt"

add_extension "$folder/profile" "$folder/VemoSeal.oxt"
failures=0
{ read -r uid && read -r groups; } <"$folder/profile/user/who" || { echo "the tool did not run" && exit 1; }
if ((uid == 0)) || getent passwd "$uid" >/dev/null || [[ $groups != "$uid" ]] || getent group "$uid" >/dev/null; then
    echo "the extension was added as uid $uid (groups $groups): $(getent passwd "$uid")"
    failures=$((failures + 1))
fi
if [[ -n $(find "$folder/profile" ! -user root) ]]; then
    echo "the profile is not root's alone: $(find "$folder/profile" ! -user root)"
    failures=$((failures + 1))
fi
((failures == 0))
