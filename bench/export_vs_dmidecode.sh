#!/usr/bin/env bash
# The whole export of the sample notebook, as the console starts KALDump, side by side with
# dmidecode --from-dump of the notebook's own SMBIOS table: wall time (hyperfine), instructions
# (callgrind) and system calls (strace) of each whole process.
# Usage: bench/export_vs_dmidecode.sh BUILD_DIR   (a Release or RelWithDebInfo build)
set -euo pipefail
build=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -a "$build/network/NB-SALES01" "$work/NB-SALES01"
machine=$work/NB-SALES01
python3 "$here/smbios_dump.py" "$machine" "$work/table.dump"
# The scripted desktop takes each answer from the file once, and an export file already there
# would be asked about: both are laid out again before each run.
printf 'save C:\\NB-SALES01.txt\nform click Command1\n' >"$work/answers"
printf 'rm -f "%s"\ncp "%s" "%s"\n' "$machine/drive_c/NB-SALES01.txt" "$work/answers" \
    "$work/answers.txt" >"$work/prepare.sh"
answer="sh $work/prepare.sh"
kaldump="$machine/drive_c/Program Files/Kalvorn/Orvanel/KALDump.exe"
export KAL_MACHINE=$machine KAL_DESKTOP=scripted KAL_DESKTOP_SCRIPT=$work/answers.txt
export "KAL_COMMAND_LINE=\"C:\\Program Files\\Kalvorn\\Orvanel\\KALDump.exe\""
dmidecode=(dmidecode --from-dump "$work/table.dump")

echo "== wall time, paired in one run"
hyperfine -N --warmup 3 --runs "${RUNS:-40}" --style basic --prepare "$answer" \
    "${dmidecode[*]}" "'$kaldump'" 2>&1 | grep -v '^ *$'

instructions() {
    $answer
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/.*Collected : //p'
}
stats() {
    $answer
    strace -f -c -o "$work/strace.txt" "$@" >/dev/null 2>&1
    awk '$NF ~ /stat|access/ { n += $4 } $NF == "total" { print $4 " system calls, " n " of them stat or access" }' \
        "$work/strace.txt"
}
echo "== instructions"
echo "dmidecode: $(instructions "${dmidecode[@]}")"
echo "KALDump:   $(instructions "$kaldump")"
echo "== system calls"
echo "dmidecode: $(stats "${dmidecode[@]}")"
echo "KALDump:   $(stats "$kaldump")"
[ -s "$machine/drive_c/NB-SALES01.txt" ] && [ ! -e "$machine/drive_c/KALDump.Log" ] ||
    { echo "the export failed: see $machine/drive_c/KALDump.Log" >&2; exit 1; }
