#!/usr/bin/env bash
# The pinned font set: only DejaVu and Liberation families, and Arial
# resolving to Liberation Sans.
set -euo pipefail
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
export XDG_CACHE_HOME="$tmp"
families=$(fc-list : family | tr ',' '\n' | sort -u)
if [ -z "$families" ]; then echo "no fonts visible"; exit 1; fi
bad=$(echo "$families" | grep -v -E '^(DejaVu|Liberation)' || true)
if [ -n "$bad" ]; then echo "unexpected families: $bad"; exit 1; fi
arial=$(fc-match -f '%{family}' Arial)
case "$arial" in Liberation\ Sans*) ;; *) echo "Arial resolves to $arial"; exit 1;; esac
echo "fonts pinned: $(echo "$families" | wc -l) families"
