#!/usr/bin/env bash
# Browser render check of the Markdown review: makes a small repository whose five changes have
# callers (one of them itself changed), tests, no edges at all, and hostile names; writes
# velquorin's Markdown review of it, renders the whole review (pinned marked, pinned Mermaid) in
# headless Chromium in a box 860 pixels wide, checks that the graph drew every node with its
# names as plain text, that no edge crosses a subgraph's border and that no table is wider than
# the box, and keeps a screenshot.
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

if [ ! -f "$here/node_modules/mermaid/dist/mermaid.min.js" ] \
  || [ ! -f "$here/node_modules/marked/lib/marked.umd.js" ]; then
  say "installing the pinned Mermaid and marked (npm ci in tests/render)"
  (cd "$here" && npm ci --ignore-scripts --no-audit --no-fund >&2)
fi
chromium=$(command -v chromium || true)
[ -n "$chromium" ] || { say "chromium is not installed (apt-get install chromium)"; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Five changed symbols: one with callers in unchanged and changed files, tests, and names that
# would break Markdown, HTML or Mermaid if they were not escaped; one whose caller is itself
# changed; an added class with no edges; and two more.
repo=$scratch/repo
mkdir -p "$repo"
cd "$repo"
git init -q -b main
git config user.name render && git config user.email render@example.com
mkdir -p pkg tests 'pkg/x"]; click s0 <b>'
printf 'def slug(text):\n    return text\n\n\ndef pad(text):\n    return text\n' >pkg/util.py
printf 'from pkg.util import pad, slug\n\n\ndef main():\n    return slug("a")\n\n\ndef helper():\n    return slug("b")\n\n\ndef fmt():\n    return pad("c")\n' >pkg/app.py
printf 'from pkg.util import slug\n\n\ndef use():\n    return slug("c")\n' >'pkg/x"]; click s0 <b>/odd.py'
printf 'from pkg.util import slug\n\n\ndef test_slug():\n    assert slug("a")\n' >tests/test_util.py
git add -A && git commit -qm base
printf 'def slug(text, sep="-"):\n    if sep:\n        if text:\n            return text\n    return text\n\n\ndef pad(text, width=1):\n    return text\n\n\nclass Svc:\n    def stop(self, force=False):\n        return slug("x")\n' >pkg/util.py
printf 'from pkg.util import pad, slug\n\n\ndef main():\n    return slug("a")\n\n\ndef helper(strict=False):\n    return slug("b")\n\n\ndef fmt():\n    return pad("c")\n' >pkg/app.py
git add -A && git commit -qm change

"$velquorin" HEAD~1..HEAD --format markdown --detail full --limit 5 \
  --link-base https://example.org/r/blob/c >"$out/review.md"

python3 - "$out/review.md" "$out/page.html" "$here/node_modules/mermaid/dist/mermaid.min.js" \
  "$here/node_modules/marked/lib/marked.umd.js" <<'PY'
import json, pathlib, sys
review, page, library, marked = sys.argv[1:]
text = pathlib.Path(review).read_text(encoding="utf-8")
start = text.index("```mermaid\n") + len("```mermaid\n")
graph = text[start:text.index("\n```", start)]
# The review as a comment shows it: Markdown rendered into a box of 860 pixels, the graph drawn
# in place of its code block.
pathlib.Path(page).write_text("""<!doctype html>
<html><head><meta charset="utf-8"><title>velquorin review</title>
<style>
body { font-family: sans-serif; margin: 16px; background: #fff; }
#box { width: 860px; }
table { border-collapse: collapse; }
td, th { border: 1px solid #ccc; padding: 4px 8px; }
</style>
<script src="file://%s"></script><script src="file://%s"></script></head>
<body><div id="box"></div><pre id="status">pending</pre>
<script>
const box = document.getElementById("box");
const status = document.getElementById("status");
box.innerHTML = marked.parse(%s);
const fence = box.querySelector("code.language-mermaid").parentElement;
mermaid.initialize({ startOnLoad: false, securityLevel: "strict" });
mermaid.render("review-graph", %s).then(({ svg }) => {
  const graph = document.createElement("div");
  graph.id = "graph";
  graph.innerHTML = svg;
  fence.replaceWith(graph);
  const nodes = document.querySelectorAll("#graph g.node").length;
  const scripts = document.querySelectorAll("#graph script, #graph b").length;
  const limit = box.getBoundingClientRect().right + 0.5;
  const wide = [...box.querySelectorAll("table")].filter(
    (table) => table.getBoundingClientRect().right > limit).length;
  // An edge crosses a subgraph's border when some of its points lie inside the box and some
  // outside.
  const clusters = [...document.querySelectorAll("#graph g.cluster > rect")].map(
    (rect) => rect.getBoundingClientRect());
  const inside = (p, r) => p.x >= r.left - 0.5 && p.x <= r.right + 0.5 &&
    p.y >= r.top - 0.5 && p.y <= r.bottom + 0.5;
  let crossing = 0;
  const edges = document.querySelectorAll("#graph path.flowchart-link");
  for (const edge of edges) {
    const length = edge.getTotalLength();
    const matrix = edge.getScreenCTM();
    const points = [];
    for (let i = 0; i <= 40; ++i)
      points.push(edge.getPointAtLength(length * i / 40).matrixTransform(matrix));
    for (const r of clusters) {
      const within = points.filter((p) => inside(p, r)).length;
      if (within > 0 && within < points.length) ++crossing;
    }
  }
  status.textContent = "rendered nodes=" + nodes + " injected=" + scripts + " subgraphs=" +
    clusters.length + " edges=" + edges.length + " crossing=" + crossing + " wide=" + wide;
}).catch((error) => {
  status.textContent = "error: " + error;
});
</script></body></html>
""" % (library, marked, json.dumps(text), json.dumps(graph)), encoding="utf-8")
PY

profile=$scratch/profile
flags=(--headless --no-sandbox --disable-gpu --no-first-run --user-data-dir="$profile"
  --allow-file-access-from-files --hide-scrollbars --virtual-time-budget=15000)
"$chromium" "${flags[@]}" --dump-dom "file://$out/page.html" >"$out/dom.html" 2>"$scratch/chromium.log" \
  || { cat "$scratch/chromium.log" >&2; say "chromium failed"; exit 1; }
"$chromium" "${flags[@]}" --window-size=900,1600 --screenshot="$out/screenshot.png" \
  "file://$out/page.html" >/dev/null 2>>"$scratch/chromium.log" \
  || { cat "$scratch/chromium.log" >&2; say "chromium screenshot failed"; exit 1; }

status=$(sed -n 's|.*<pre id="status">\([^<]*\)</pre>.*|\1|p' "$out/dom.html")
nodes=$(grep -cE '^    [scmt][0-9]+\["|^  n[0-9]+\["' "$out/review.md")
subgraphs=$(grep -cE '^  subgraph g[0-9]+\["' "$out/review.md")
edges=$(grep -cE '^    [scmt][0-9]+ (-->|-\.->|---)' "$out/review.md")
say "review: $out/review.md; screenshot: $out/screenshot.png; status: $status"
expected="rendered nodes=$nodes injected=0 subgraphs=$subgraphs edges=$edges crossing=0 wide=0"
[ "$status" = "$expected" ] || { say "expected \"$expected\""; exit 1; }
# Five items, one of them without edges, and a caller that is itself changed.
[ "$subgraphs" -eq 5 ] || { say "expected five subgraphs, not $subgraphs"; exit 1; }
grep -qE '^  subgraph g[0-9]+\["[0-9]+. pkg/util.py::Svc"\]$' "$out/review.md" \
  || { say "the added class has no subgraph"; exit 1; }
grep -qE '^    c[0-9]+\[".*"\]:::inside$' "$out/review.md" \
  || { say "no changed caller is drawn as one"; exit 1; }
grep -qF 'pkg/x"]; click s0 &lt;b&gt;/odd.py::use' "$out/dom.html" \
  || { say "the hostile folder name is not shown as text"; exit 1; }
say "ok"
