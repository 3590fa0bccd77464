#!/usr/bin/env bash
# ./run refuses what it cannot do before it installs or builds anything, and says what would do: a word that it does
# not know, a command without its files, a name for the signed copy that nothing would open, a command that waits for
# a person where there is no display, and a second try in a home that another try holds.
set -uo pipefail
run=$1
failures=0
refused() {
    local expected=$1 said status
    shift
    said=$(env -u DISPLAY -u WAYLAND_DISPLAY "$run" "$@" 2>&1)
    status=$?
    if [[ $status -eq 0 || $said != *"$expected"* ]]; then
        printf './run %s ended with %d and said:\n%s\n' "$*" "$status" "$said"
        failures=$((failures + 1))
    fi
}
usage="usage: ./run [FILE.pdf | sign IN.pdf OUT.pdf | web [--page-port N] [--bridge-port N] | tray | writer | calc]"
refused "\"wirter\" is neither a command nor a PDF file; $usage" wirter
refused "$usage" sign 合同.pdf
refused "there is no file $PWD/无此文件.pdf" sign 无此文件.pdf out.pdf
refused "there is no file $PWD/无此文件.PDF" 无此文件.PDF
refused "$usage" web --page-port 80000
refused "$usage" web --bridge-port
touch "合同 副本.pdf"
trap 'rm -f "合同 副本.pdf"' EXIT
refused "OUT must end in .pdf, as the reader opens nothing else: say $PWD/out/签好的副本.pdf" sign "合同 副本.pdf" \
    out/签好的副本
for command in web writer calc; do
    refused "./run $command opens windows for a person, and there is no display: run it on a desktop" "$command"
done

# A copy of ./run in a checkout of its own, whose home this shell holds as a running try would.
checkout=$(mktemp -d)
trap 'rm -rf "合同 副本.pdf" "$checkout"' EXIT
mkdir -p "$checkout/scripts" "$checkout/build"
cp "$run" "$checkout/run"
cp "$(dirname "$run")/scripts/common.sh" "$checkout/scripts/"
exec {held}>>"$checkout/build/try-out.lock"
flock -n "$held" && echo 4242 >"$checkout/build/try-out.lock"
run=$checkout/run
for command in "" "合同 副本.pdf" "sign:合同 副本.pdf:$checkout/签好.pdf"; do
    IFS=: read -ra words <<<"$command"
    refused "another ./run runs in build/try-out (pid 4242); wait for it to end. Nothing was written." "${words[@]}"
done
[[ ! -e $checkout/签好.pdf && $(ls "$checkout/build") == try-out.lock ]] ||
    { echo "a refused try left something behind: $(ls "$checkout/build")" && failures=$((failures + 1)); }
((failures == 0))
