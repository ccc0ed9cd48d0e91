#!/usr/bin/env bash
# The typed read of the configuration against serde_json, on the indented and the compact text,
# each pair in the same run. Opt-in, not part of the test command: it needs Debian's
# librust-serde-json-dev, librust-serde-derive-dev and librust-libc-dev, and cargo, and builds
# offline from Debian's crate folder. Where cores differ in speed (a virtual machine often has a
# few slower ones), run it under `taskset -c N` so that both readers meet the same core.
#
# Usage: bash bench/json/serde_compare.sh [build folder, default build] [seconds per loop, 5]
#        [rounds, 3]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-build}" && pwd)
seconds=${2:-5}
rounds=${3:-3}
registry=/usr/share/cargo/registry

[ -d "$registry" ] || { echo "no $registry: install librust-serde-json-dev" >&2; exit 1; }
cmake --build "$build" --target json_read_loop -j3 >/dev/null
loop="$build/bench/json/json_read_loop"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/bench/json/serde" "$work/serde"
mkdir -p "$work/serde/.cargo"
cat >"$work/serde/.cargo/config.toml" <<TOML
[source.crates-io]
replace-with = "debian"
[source.debian]
directory = "$registry"
[net]
offline = true
TOML
(cd "$work/serde" && CARGO_TARGET_DIR="$work/target" cargo build --release -q)
serde="$work/target/release/serde_read_loop"

# The host's heap set-up, then the C library's own ("plain-heap"), each beside serde_json.
"$loop" write "$work"
for round in $(seq "$rounds"); do
  for layout in indented compact; do
    file="$work/config-$layout.json"
    host=$("$loop" read "$file" "$seconds")
    theirs=$("$serde" "$file" "$seconds")
    plain=$("$loop" read "$file" "$seconds" plain-heap)
    printf '%s\n%s\n%s (plain heap)\n' "$host" "$theirs" "$plain"
    # Fields 6 and 8: the median clock and CPU times of one read.
    awk -v a="$host" -v b="$theirs" -v c="$plain" -v l="$layout" -v r="$round" 'BEGIN {
      split(a, x, " "); split(b, y, " "); split(c, z, " ");
      printf "round %s %-8s tandrel/serde_json: clock %.2f, CPU %.2f; plain heap: clock %.2f, CPU %.2f\n",
             r, l, x[6] / y[6], x[8] / y[8], z[6] / y[6], z[8] / y[8] }'
  done
done
