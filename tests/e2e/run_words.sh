#!/usr/bin/env bash
# ./run refuses what it cannot do before it installs or builds anything, and says what would do: a word that it does
# not know, a command without its files, and a command that opens windows where there is no display.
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
usage="usage: ./run [FILE.pdf | sign IN.pdf OUT | web | tray | writer | calc]"
refused "\"wirter\" is neither a command nor a PDF file; $usage" wirter
refused "$usage" sign 合同.pdf
refused "there is no file $PWD/无此文件.pdf" sign 无此文件.pdf out
refused "there is no file $PWD/无此文件.PDF" 无此文件.PDF
for command in web writer calc; do
    refused "there is no display: run it on a desktop, or on a virtual one: xvfb-run -a ./run $command" "$command"
done
((failures == 0))
