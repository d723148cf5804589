#!/usr/bin/env bash
# Runs every command of the README's sh blocks, but the set-up ones, against a build folder, so
# that the README stays true as printed, and checks that the folder holds every deliverable and
# benchmark. Usage: readme-commands.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1
build=$2
failed=0
count=0
while IFS= read -r -d '' command; do
    # The README's build folder is "build"; this run's may be another.
    command=$(BUILD="$build" perl -pe 's#(?<![\w./-])build(?=/|\s|$)#$ENV{BUILD}#g' <<<"$command")
    count=$((count + 1))
    printf '$ %s\n' "$command"
    if ! (cd "$src" && bash -c "$command" </dev/null); then
        printf 'FAILED: %s\n' "$command" >&2
        failed=1
    fi
done < <(awk '/^```sh$/ { inside = 1; next } /^```/ { inside = 0; next }
              inside && !/apt-get/ && NF { printf "%s%c", $0, 0 }' "$src/README.md")
if [ "$count" -eq 0 ]; then
    echo "no commands found in $src/README.md" >&2
    exit 1
fi

# Every deliverable of the README's table and every benchmark is in the build folder's bin/.
deliverables=$(awk '/^## What is here/ { inside = 1; next } /^## / { inside = 0 }
                    inside && /^\| `/ { print $2 }' FS='|' "$src/README.md" | grep -o '`[^`]*`' | tr -d '`')
benchmarks=$(cd "$src/bench" && ls -- *_bench.cpp | sed 's/\.cpp$//')
if [ -z "$deliverables" ]; then
    echo "no deliverables found in $src/README.md" >&2
    exit 1
fi
for name in $deliverables $benchmarks; do
    if [ ! -e "$build/bin/$name" ] && [ ! -e "$build/bin/lib$name.so" ]; then
        printf 'MISSING: %s is not in %s/bin\n' "$name" "$build" >&2
        failed=1
    fi
done
exit "$failed"
