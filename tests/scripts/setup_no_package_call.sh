#!/usr/bin/env bash
# Runs scripts/setup.sh with apt-get and sudo replaced by recorders: on a machine
# that has every package, set-up must finish without calling either and print nothing.
set -euo pipefail
top=$1
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
for tool in apt-get apt sudo; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\nexit 1\n' "$tool" "$fake" >"$fake/$tool"
  chmod +x "$fake/$tool"
done
out=$(PATH="$fake:$PATH" bash "$top/scripts/setup.sh" 2>&1) || { echo "setup.sh failed: $out"; exit 1; }
if [ -s "$fake/calls" ]; then
  echo "setup.sh called the package tools:"; cat "$fake/calls"; echo "$out"; exit 1
fi
if [ -n "$out" ]; then
  echo "setup.sh printed: $out"; exit 1
fi
