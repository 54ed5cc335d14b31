#!/usr/bin/env bash
# The browser build's audit: Lighthouse (npm, tests/web/audit) in Debian's chromium, on the page
# served by web/serve.py, in its mobile form factor. Prints the four category scores and the
# load figures; keeps the whole report in build/web/audit/report.json.
#   tests/web/audit.sh [--check] [SITE_DIR]   (default build/web/site, built when missing)
# With --check (the ctest run) it fails when a figure the page must hold is missed: the first
# visit's weight within 2 MB, best practices and SEO at 0.95 or more, accessibility at 0.8 or
# more (the page keeps one miss on purpose: its viewport forbids zoom, which a one-finger game
# needs). Performance is printed, not checked: headless chromium draws the game's WebGL with
# SwiftShader on the CPU, so its score measures that rasteriser more than the page. Exits 77,
# which ctest counts as skipped, with a line saying why when its tools cannot be had.
set -euo pipefail
cd "$(dirname "$0")/../.."
check=no
if [ "${1:-}" = --check ]; then
  check=yes
  shift
fi
site=${1:-build/web/site}
out=build/web/audit
mkdir -p "$out"

skip() {
  echo "SKIPPED: the browser audit needs $1"
  exit 77
}
command -v chromium >/dev/null || skip "Debian's chromium"
command -v npm >/dev/null || skip "npm (Debian's npm package)"
if [ ! -x tests/web/audit/node_modules/.bin/lighthouse ]; then
  (cd tests/web/audit && npm ci --no-audit --no-fund --loglevel=error >&2) ||
    skip "lighthouse from npm (npm ci in tests/web/audit failed)"
fi
[ -f "$site/index.html" ] || ./web/build.sh >&2

python3 web/serve.py "$site" --port 0 >"$out/serve.out" 2>"$out/serve.log" &
server=$!
trap 'kill $server 2>/dev/null' EXIT
for _ in $(seq 50); do
  grep -q '^Serving' "$out/serve.out" 2>/dev/null && break
  sleep 0.1
done
url=$(grep -o 'http://[^ ]*' "$out/serve.out" | head -1)

flags="--headless=new --use-angle=swiftshader --enable-unsafe-swiftshader --no-first-run"
[ "$(id -u)" -ne 0 ] || flags="$flags --no-sandbox"
tests/web/audit/node_modules/.bin/lighthouse "$url" --quiet --chrome-path=/usr/bin/chromium \
  --chrome-flags="$flags" --form-factor=mobile \
  --only-categories=performance,accessibility,best-practices,seo \
  --output=json --output-path="$out/report.json"

node -e '
const [file, check] = process.argv.slice(1);
const r = JSON.parse(require("fs").readFileSync(file, "utf8"));
const c = r.categories, a = r.audits;
console.log(Object.values(c).map((x) => `${x.title} ${x.score}`).join(", "));
for (const id of ["first-contentful-paint", "largest-contentful-paint", "speed-index",
  "total-blocking-time", "interactive", "total-byte-weight"])
  console.log(`  ${a[id].title}: ${a[id].displayValue}`);
for (const cat of Object.values(c))
  for (const ref of cat.auditRefs) {
    const x = a[ref.id];
    if (ref.weight > 0 && x.score !== null && x.score < 1)
      console.log(`  ${cat.title} misses: ${x.title} (${x.score})`);
  }
if (check === "yes") {
  const missed = [
    [a["total-byte-weight"].numericValue <= 2e6, `first visit ${a["total-byte-weight"].numericValue} bytes, above 2 MB`],
    [c["best-practices"].score >= 0.95, `best practices ${c["best-practices"].score}, below 0.95`],
    [c.seo.score >= 0.95, `SEO ${c.seo.score}, below 0.95`],
    [c.accessibility.score >= 0.8, `accessibility ${c.accessibility.score}, below 0.8`],
  ].filter(([held]) => !held).map(([, what]) => what);
  console.log(missed.length ? `FAILED: ${missed.join("; ")}` : "the page holds its audit figures");
  process.exitCode = missed.length ? 1 : 0;
}
' "$out/report.json" "$check"
