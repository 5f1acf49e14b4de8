#!/usr/bin/env bash
# On a machine that has every package, scripts/deps installs nothing and says nothing:
# each name it asks for must be a package that can read as installed, not a virtual one.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT
# Package tools that must not run: each notes its call and fails.
for tool in apt-get sudo; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\nexit 1\n' "$tool" "$stubs" >"$stubs/$tool"
  chmod +x "$stubs/$tool"
done
out=$(PATH="$stubs:$PATH" "$root/scripts/deps" 2>&1) || { echo "scripts/deps failed: $out"; exit 1; }
[[ -z "$out" ]] || { echo "scripts/deps printed: $out"; exit 1; }
[[ ! -e "$stubs/calls" ]] || { echo "scripts/deps ran: $(cat "$stubs/calls")"; exit 1; }
