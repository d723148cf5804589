#!/usr/bin/env bash
# fuzz/run.sh NAME [SECONDS] [BUILD]: runs the harness fuzz_NAME of BUILD (default build-fuzz) for
# SECONDS (default 60) from a scratch corpus seeded from testdata/ and the sample network, then
# removes the corpus. A harness that fails leaves its input as crash-* in the current folder.
# Harnesses of several machine files take them packed: "\n== PATH\n" before each file's bytes.
set -euo pipefail
name=${1:?usage: fuzz/run.sh NAME [SECONDS] [BUILD]}
seconds=${2:-60}
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${3:-$src/build-fuzz}")
findings=$PWD/
cd "$src"
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT

n=0
seed() { # seed FILE...: each file a seed of its own
    local f
    for f in "$@"; do cp "$f" "$corpus/seed$((n += 1))"; done
}
pack() { # pack PATH=FILE...: one seed of these files, each under its path in a machine folder
    local pair
    for pair in "$@"; do printf '\n== %s\n' "${pair%%=*}" && cat "${pair#*=}"; done \
        >"$corpus/seed$((n += 1))"
}
machine() { # machine DIR PATTERN...: one seed of the files of a machine folder that match
    local dir=$1 path pairs=()
    shift
    while read -r path; do pairs+=("$path=$dir/$path"); done < <(
        cd "$dir" && for p in "$@"; do compgen -G "$p" || true; done)
    [ ${#pairs[@]} -eq 0 ] || pack "${pairs[@]}"
}

case $name in
reg) seed samples/network/*/registry/*.reg ;;
mof) seed samples/network/*/wmi/*.mof ;;
ini | display) seed samples/network/*/machine.ini ;;
wql) seed fuzz/seeds/wql/* ;;
smbios) seed testdata/smbios/* samples/network/*/wmi/smbios.bin samples/network/*/memory/*.bin ;;
edid) seed testdata/edid/* ;;
pages) seed testdata/smart/* samples/network/*/devices/*/drive.skdump ;;
drive)
    for m in samples/network/*; do machine "$m" 'devices/PhysicalDrive*/*'; done
    # Each recorded drive of testdata/ behind the sample notebook's drive.ini.
    for f in testdata/smart/*.skdump; do
        pack devices/PhysicalDrive0/drive.ini=samples/network/NB-SALES01/devices/PhysicalDrive0/drive.ini \
            devices/PhysicalDrive0/drive.skdump="$f"
    done
    ;;
vrx | firmware) for m in samples/network/*; do machine "$m" devices/firmware.ini 'memory/*'; done ;;
services)
    for f in samples/network/*/services.ini; do
        for request in fuzz/seeds/services/*; do pack services.ini="$f" create="$request"; done
    done
    ;;
*)
    echo "fuzz/run.sh: no harness fuzz_$name" >&2
    exit 2
    ;;
esac

# The platform's own lines about refused files would flood the log: libFuzzer keeps its report.
"$build/bin/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -close_fd_mask=3 -artifact_prefix="$findings" "$corpus"
