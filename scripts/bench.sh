#!/usr/bin/env bash
# Builds the benchmarks and runs them; each prints its own figures. The
# far-network benchmark measures the program against aria2c, so this script
# installs Debian's aria2 when it is missing (the demo and test commands never
# do).
# Usage: scripts/bench.sh [program ...]   e.g. scripts/bench.sh far_network_bench
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A paths=(
    [bench_text_between]=text/bench_text_between
    [bench_regex_object]=text/bench_regex_object
    [bench_codepage]=text/bench_codepage
    [bench_web_access]=http/bench_web_access
    [bench_file_fetch]=download/bench_file_fetch
    [bench_hostile_page]=http/bench_hostile_page
    [app_bench]=app/app_bench
    [far_network_bench]=app/far_network_bench
    [collection_bench]=app/collection_bench
)
all=(bench_text_between bench_regex_object bench_codepage bench_web_access bench_file_fetch
     bench_hostile_page app_bench far_network_bench collection_bench)

chosen=("$@")
if ((${#chosen[@]} == 0)); then
    chosen=("${all[@]}")
fi
for program in "${chosen[@]}"; do
    if [ -z "${paths[$program]+set}" ]; then
        echo "unknown benchmark: $program (one of: ${all[*]})" >&2
        exit 2
    fi
done

scripts/install-deps.sh test
if ! dpkg-query -W -f='${Status}' aria2 2>/dev/null | grep -q 'install ok installed'; then
    echo "Installing: aria2"
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    "${sudo_cmd[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends aria2
fi

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX_WERROR=ON
cmake --build build/release -j "$(nproc)" --target "${chosen[@]}"

for program in "${chosen[@]}"; do
    echo "== $program"
    QT_QPA_PLATFORM=offscreen "build/release/bench/${paths[$program]}"
done
