#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the REUSE convention on every file of the source tree: each one
# names its copyright holder and licence, in an SPDX header of its own or
# through REUSE.toml, and each licence named has its text in LICENSES/.
# (The `reuse` tool of Debian 12 predates REUSE.toml.) Usage:
# check-licensing.sh, from anywhere in the source tree.
set -euo pipefail
cd "$(dirname "$0")/.."

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files)
else
  files=$(find . -path ./.git -prune -o -path './build*' -prune -o -type f -print | sed 's|^\./||')
fi

python3 - "$files" <<'PY'
import os, re, sys, tomllib

def glob_regex(pattern):
    # REUSE.toml paths: '*' stops at '/', '**' does not, '\*' is a star.
    out, i = "", 0
    while i < len(pattern):
        if pattern.startswith("\\*", i):
            out, i = out + re.escape("*"), i + 2
        elif pattern.startswith("**", i):
            out, i = out + ".*", i + 2
        elif pattern[i] == "*":
            out, i = out + "[^/]*", i + 1
        else:
            out, i = out + re.escape(pattern[i]), i + 1
    return re.compile(out + r"\Z")

with open("REUSE.toml", "rb") as f:
    toml = tomllib.load(f)
annotations = []
for a in toml.get("annotations", []):
    paths = a["path"] if isinstance(a["path"], list) else [a["path"]]
    if "SPDX-FileCopyrightText" in a and "SPDX-License-Identifier" in a:
        annotations.append(([glob_regex(p) for p in paths], a["SPDX-License-Identifier"]))

# What REUSE itself leaves out: the licence texts and version control.
excluded = re.compile(r"(LICEN[CS]E|COPYING)([-.].*)?\Z|LICENSES/|\.git/")
header_licence = re.compile(rb"SPDX-License-Identifier:\s*(\S+)")
used, bad = set(), []
for path in sys.argv[1].split("\n"):
    if (not path or excluded.match(path) or os.path.islink(path) or not os.path.isfile(path)
            or os.path.getsize(path) == 0):
        continue
    with open(path, "rb") as f:
        head = b"".join(f.readlines()[:20])
    found = header_licence.search(head)
    if found and b"SPDX-FileCopyrightText:" in head:
        used.add(found.group(1).decode())
        continue
    matches = [licence for regexes, licence in annotations if any(r.match(path) for r in regexes)]
    if matches:
        used.add(matches[-1])
        continue
    bad.append(path)

for licence in sorted(used):
    for name in re.split(r"\s+(?:AND|OR|WITH)\s+|[()]", licence):
        if name and not os.path.isfile(f"LICENSES/{name}.txt"):
            bad.append(f"LICENSES/{name}.txt (missing licence text)")
if bad:
    print("check-licensing: no copyright and licence for:", *bad, sep="\n  ", file=sys.stderr)
    sys.exit(1)
print(f"check-licensing: every file names its copyright and licence ({', '.join(sorted(used))})")
PY
