#!/usr/bin/env bash
# The main job. With no arguments: build, synthesise a short demo programme and render it through each character,
# printing what the models learned. With arguments: render a file, e.g. ./run.sh IN.wav OUT.wav --type fat
# (paths are taken relative to where you run it from).
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/ensure-deps.sh" >&2
"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release --target main_job >&2
render="$root/build/release/host/vardek-render/vardek-render"

if [ $# -gt 0 ]; then
  exec "$render" "$@"
fi

demo_dir="$root/build/release/demo"
mkdir -p "$demo_dir"
"$root/build/release/host/demo-signal/vardek-demo-signal" "$demo_dir/demo.wav"
for character in smooth tight fat; do
  echo
  echo "### $character: $demo_dir/demo.wav -> $demo_dir/demo-$character.wav"
  "$render" "$demo_dir/demo.wav" "$demo_dir/demo-$character.wav" --type "$character" \
    --state-out "$demo_dir/demo-$character.state"
done
