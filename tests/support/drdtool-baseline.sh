#!/usr/bin/env bash
# What every driver reads of every fixture, to keep it: runs `drdtool import` over every file of
# the driver's fixture folders (tests/data/<folder>) with every model of the driver, and records
# or compares stdout (the job as JSON), stderr and the exit status of each run.
#
#   tests/support/drdtool-baseline.sh record  BUILD_DIR OUT_DIR    # one file per run under OUT_DIR
#   tests/support/drdtool-baseline.sh compare BUILD_DIR BASE_DIR   # runs again, lists every run
#                                                                   # that differs; exit 1 if any
#                                   (runs of fixtures added since the baseline are listed as new)
# BUILD_DIR is a configured build tree with drdtool and the drivers built (build/bin/...). The
# drivers and their folders are those of tests/tsdrvAll/DamagedNumbersTest.cpp. Files are named
# relative to tests/data, so that two worktrees give the same texts. JOBS (default 4) runs at once.
set -euo pipefail

mode=${1:-}
build=${2:-}
out=${3:-}
if [[ "$mode" != record && "$mode" != compare ]] || [[ -z "$build" || -z "$out" ]]; then
    sed -n '2,13p' "$0" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$build" && pwd)
tool="$build/bin/drdtool"
[[ -x "$tool" ]] || { echo "no $tool" >&2; exit 2; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
if [[ $mode == compare ]]; then
    base=$out
    out=$(mktemp -d)
    trap 'rm -rf "$out"' EXIT
fi

drivers=(
    "tsdrvGeotronics geotronics" "tsdrvNikon nikon" "tsdrvOrvik orvik gsi" "tsdrvOrvikB gsi" "tsdrvOthers others"
    "tsdrvPardel pardel gsi" "tsdrvSokkia sokkia" "tsdrvTopcon topcon" "tsdrvTrimble trimble"
)

export QT_QPA_PLATFORM=offscreen
# no user's settings reach the drivers
export HOME=$(mktemp -d) XDG_CONFIG_HOME XDG_DATA_HOME XDG_RUNTIME_DIR
XDG_CONFIG_HOME=$HOME/config XDG_DATA_HOME=$HOME/data XDG_RUNTIME_DIR=$HOME/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

list=$(mktemp)
for entry in "${drivers[@]}"; do
    read -r driver folders <<<"$entry"
    models=$("$tool" info "$driver" | sed -n 's/^ *"modelCount": *\([0-9]*\).*/\1/p')
    [[ -n "$models" ]] || { echo "drdtool info $driver gave no model count" >&2; exit 1; }
    for folder in $folders; do
        for file in "$here/tests/data/$folder"/*; do
            [[ -f "$file" ]] || continue
            for ((m = 1; m <= models; ++m)); do
                echo "$driver $m $folder/$(basename "$file")"
            done
        done
    done
done >"$list"

run() {
    local driver=$1 model=$2 file=$3
    local dest="$OUT/$driver/$model/$file"
    mkdir -p "$(dirname "$dest")"
    local rc=0
    (cd "$DATA" && "$TOOL" import "$driver" "$model" "$file" >"$dest.out" 2>"$dest.err") || rc=$?
    echo "$rc" >"$dest.rc"
}
export -f run
export OUT=$out DATA=$here/tests/data TOOL=$tool
xargs -P "${JOBS:-4}" -L 1 bash -c 'run "$@"' _ <"$list"
runs=$(wc -l <"$list")
rm -f "$list"
rm -rf "$HOME"

if [[ $mode == record ]]; then
    echo "recorded $runs runs in $out"
    exit 0
fi
differ=0 new=0
while IFS= read -r f; do
    rel=${f#"$out"/}
    if [[ ! -f "$base/$rel" ]]; then
        # a fixture added since: shown, not counted
        if [[ $rel == *.rc ]]; then
            new=$((new + 1))
            echo "new: ${rel%.rc} exit $(cat "$f")"
        fi
    elif ! cmp -s "$f" "$base/$rel"; then
        differ=$((differ + 1))
        echo "differs: ${rel%.*} (${rel##*.})"
        diff "$base/$rel" "$f" | head -n 8 | sed 's/^/    /' || true
    fi
done < <(find "$out" -type f | sort)
while IFS= read -r f; do
    rel=${f#"$base"/}
    if [[ ! -f "$out/$rel" ]]; then
        differ=$((differ + 1))
        echo "gone: ${rel%.*} (${rel##*.})"
    fi
done < <(find "$base" -type f | sort)
echo "$runs runs ($new of fixtures the baseline lacks), $differ outputs differ from $base"
[[ $differ -eq 0 ]]
