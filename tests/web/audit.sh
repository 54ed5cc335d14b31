#!/usr/bin/env bash
# The browser build's audit: Lighthouse (npm, tests/web/audit) in Debian's chromium, on the page
# served by web/serve.py, in its mobile form factor. Prints the four category scores and the
# load figures; keeps the whole report in build/web/audit/report.json.
#   tests/web/audit.sh [SITE_DIR]   (default build/web/site; build it with web/build.sh)
set -euo pipefail
cd "$(dirname "$0")/../.."
site=${1:-build/web/site}
out=build/web/audit
mkdir -p "$out"
if [ ! -x tests/web/audit/node_modules/.bin/lighthouse ]; then
  (cd tests/web/audit && npm ci --no-audit --no-fund --loglevel=error >&2)
fi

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
const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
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
' "$out/report.json"
