#!/usr/bin/env bash
# Browser render check of the Markdown review: makes a small repository whose change has
# callers, tests and hostile names, writes velquorin's Markdown review of it, renders the
# review's Mermaid graph with the pinned Mermaid library in headless Chromium, checks that the
# graph drew every node with its names as plain text, and keeps a screenshot.
#
# Usage: tests/render/render_check.sh VELQUORIN [OUT_DIR]
#   OUT_DIR  where review.md, page.html, dom.html and screenshot.png are kept
#            (default: build/render-check)
# Needs chromium (Debian package) and Mermaid from tests/render/package-lock.json, installed
# here with npm ci when missing. Exit status 0 when the graph rendered as expected.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
velquorin=$(realpath "$1")
out=$(realpath -m "${2:-$here/../../build/render-check}")
mkdir -p "$out"

say() { printf 'render-check: %s\n' "$*" >&2; }

if [ ! -f "$here/node_modules/mermaid/dist/mermaid.min.js" ]; then
  say "installing the pinned Mermaid (npm ci in tests/render)"
  (cd "$here" && npm ci --ignore-scripts --no-audit --no-fund >&2)
fi
chromium=$(command -v chromium || true)
[ -n "$chromium" ] || { say "chromium is not installed (apt-get install chromium)"; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A change with callers in unchanged and changed files, tests, and names that would break
# Markdown, HTML or Mermaid if they were not escaped.
repo=$scratch/repo
mkdir -p "$repo"
cd "$repo"
git init -q -b main
git config user.name render && git config user.email render@example.com
mkdir -p pkg tests 'pkg/x"]; click s0 <b>'
printf 'def slug(text):\n    return text\n' >pkg/util.py
printf 'from pkg.util import slug\n\n\ndef main():\n    return slug("a")\n\n\ndef helper():\n    return slug("b")\n' >pkg/app.py
printf 'from pkg.util import slug\n\n\ndef use():\n    return slug("c")\n' >'pkg/x"]; click s0 <b>/odd.py'
printf 'from pkg.util import slug\n\n\ndef test_slug():\n    assert slug("a")\n' >tests/test_util.py
git add -A && git commit -qm base
printf 'def slug(text, sep="-"):\n    if sep:\n        if text:\n            return text\n    return text\n\n\nclass Svc:\n    def stop(self, force=False):\n        return slug("x")\n' >pkg/util.py
git add -A && git commit -qm change

"$velquorin" HEAD~1..HEAD --format markdown --link-base https://example.org/r/blob/c >"$out/review.md"

python3 - "$out/review.md" "$out/page.html" "$here/node_modules/mermaid/dist/mermaid.min.js" <<'PY'
import json, pathlib, sys
review, page, library = sys.argv[1:]
text = pathlib.Path(review).read_text(encoding="utf-8")
start = text.index("```mermaid\n") + len("```mermaid\n")
graph = text[start:text.index("\n```", start)]
pathlib.Path(page).write_text("""<!doctype html>
<html><head><meta charset="utf-8"><title>velquorin review graph</title>
<style>body { font-family: sans-serif; margin: 16px; background: #fff; }</style>
<script src="file://%s"></script></head>
<body><h3>velquorin review: blast radius</h3><div id="graph"></div><pre id="status">pending</pre>
<script>
mermaid.initialize({ startOnLoad: false, securityLevel: "strict" });
mermaid.render("review-graph", %s).then(({ svg }) => {
  document.getElementById("graph").innerHTML = svg;
  const nodes = document.querySelectorAll("#graph g.node").length;
  const scripts = document.querySelectorAll("#graph script, #graph b").length;
  document.getElementById("status").textContent = "rendered nodes=" + nodes + " injected=" + scripts;
}).catch((error) => {
  document.getElementById("status").textContent = "error: " + error;
});
</script></body></html>
""" % (library, json.dumps(graph)), encoding="utf-8")
PY

profile=$scratch/profile
flags=(--headless --no-sandbox --disable-gpu --no-first-run --user-data-dir="$profile"
  --allow-file-access-from-files --hide-scrollbars --virtual-time-budget=15000)
"$chromium" "${flags[@]}" --dump-dom "file://$out/page.html" >"$out/dom.html" 2>"$scratch/chromium.log" \
  || { cat "$scratch/chromium.log" >&2; say "chromium failed"; exit 1; }
"$chromium" "${flags[@]}" --window-size=1400,700 --screenshot="$out/screenshot.png" \
  "file://$out/page.html" >/dev/null 2>>"$scratch/chromium.log" \
  || { cat "$scratch/chromium.log" >&2; say "chromium screenshot failed"; exit 1; }

status=$(sed -n 's|.*<pre id="status">\([^<]*\)</pre>.*|\1|p' "$out/dom.html")
expected=$(grep -cE '^  [scmtn][0-9]+\["' "$out/review.md")
say "review: $out/review.md; screenshot: $out/screenshot.png; status: $status"
[ "$status" = "rendered nodes=$expected injected=0" ] \
  || { say "expected \"rendered nodes=$expected injected=0\""; exit 1; }
grep -qF 'pkg/x"]; click s0 &lt;b&gt;/odd.py::use' "$out/dom.html" \
  || { say "the hostile folder name is not shown as text"; exit 1; }
say "ok"
