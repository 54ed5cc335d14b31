// The browser build end to end: Debian's chromium, driven by playwright-core with touch emulation
// in a phone-sized viewport, plays the page served by web/serve.py. The first visit downloads at
// most 2 MB, the page shows its progress while the bundle arrives, then "LEVEL 1"; the page is
// installable (a valid manifest, its icons, a service worker controlling it); a tap on Play starts
// a match; hiding, freezing or leaving the page pauses it and a touch resumes it; a swipe reaches
// the game as one finger (and moves the local player once it is a physics body), and so does a
// mouse drag; the frame times the page measured are printed, with the game's own step and the heap
// allocations of steady frames, which the page counts; a screenshot shows real content; a win
// (through the page's test hook) is kept across a reload; the result screen offers the visit's
// replay as a small download, which ?replay= plays again to the same state hashes, and a walk into
// the arena's wall recorded by the desktop build ends in the same place when the page plays it; the
// page's sound waits for the first touch, the phone vibrates when the local player dies and when a
// match is won, and the menu's switch silences both, kept under a key of its own; the page writes
// its seed in its console and ?seed=N plays that seed's roster again. Offline, a reload starts from
// the cache (its time is printed) and plays a match; a new build at the same address replaces the
// cached one on the next visits, keeping the progress, and a build the server holds only half of
// changes nothing. With emulated safe-area insets the Play button and the HUD's texts lie inside
// the safe area; a phone held sideways shows the notice over the paused game, and a desktop browser
// does not. Prints one line per check and a closing "N passed, N failed" line, after it the names
// of the checks that failed; exits 1 when a check fails. Each line carries the seconds since the
// start, and a wait that runs out says what the page showed, so that a log cut short still names
// the cause.
//
// The waits poll for what they wait for with deadlines meant for a slow machine (two cores,
// chromium drawing with SwiftShader at a few frames a second), and what must not happen over a
// span is watched over a count of the page's frames rather than a time.
//
// Usage: node browser-test.mjs SITE_DIR   (REPO/build/web/site)
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';

const site = path.resolve(process.argv[2] ?? 'build/web/site');
const repo = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const artifacts = path.join(site, '..', 'test-artifacts');
const phone = { width: 390, height: 844 };
const downloadBudget = 2 * 1024 * 1024;
const measureSeconds = 5;

const started = Date.now();
const seconds = () => `[${((Date.now() - started) / 1000).toFixed(1)} s]`;
let passed = 0;
const failed = [];
function check(ok, what, detail = '') {
  if (ok) {
    passed++;
    console.log(`ok - ${what}${detail ? ` (${detail})` : ''} ${seconds()}`);
  } else {
    failed.push(what);
    console.log(`not ok - ${what}${detail ? `: ${detail}` : ''} ${seconds()}`);
  }
  return ok;
}

// Decodes an 8-bit, non-interlaced PNG (what chromium's screenshots are) into RGBA rows.
function decodePng(buffer) {
  let at = 8;
  let width = 0;
  let height = 0;
  let colorType = 0;
  const data = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString('latin1', at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0)
        throw new Error('only 8-bit non-interlaced PNGs are read');
      colorType = body[9];
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const channels = { 2: 3, 6: 4 }[colorType];
  if (!channels)
    throw new Error(`PNG colour type ${colorType} is not read`);
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rgba = Buffer.alloc(width * height * 4);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const left = i >= channels ? line[i - channels] : 0;
      const up = previous[i];
      const upLeft = i >= channels ? previous[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = left;
      else if (filter === 2) add = up;
      else if (filter === 3) add = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left);
        const pb = Math.abs(p - up);
        const pc = Math.abs(p - upLeft);
        add = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      line[i] = (line[i] + add) & 0xff;
    }
    for (let x = 0; x < width; x++) {
      for (let c = 0; c < 4; c++)
        rgba[(y * width + x) * 4 + c] = c < channels ? line[x * channels + c] : 255;
    }
    previous = line;
  }
  return { width, height, rgba };
}

// How varied a picture is: its distinct colours (to 5 bits a channel) and the share of its
// most common one.
function colourSpread(png) {
  const counts = new Map();
  const pixels = png.width * png.height;
  for (let i = 0; i < pixels; i++) {
    const key = ((png.rgba[i * 4] >> 3) << 10) | ((png.rgba[i * 4 + 1] >> 3) << 5) |
      (png.rgba[i * 4 + 2] >> 3);
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  const top = Math.max(...counts.values());
  return { colours: counts.size, topShare: top / pixels };
}

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}

function startServer(folder = site) {
  return new Promise((resolve, reject) => {
    // The server goes with this test however it ends.
    const server = spawn('python3',
      [path.join(repo, 'web/serve.py'), folder, '--port', '0', '--stop-with-parent'],
      { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    server.stdout.on('data', (chunk) => {
      out += chunk;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (m)
        resolve({ server, url: m[0] });
    });
    server.stderr.on('data', () => {});
    server.on('exit', (code) => reject(new Error(`serve.py exited with ${code}: ${out}`)));
  });
}

// The folder the phone's server serves: a copy of the site, which later builds replace.
const served = path.join(artifacts, 'served');

// Another build of the same game in the served folder: its service worker is told it is new
// (its template gains a line, so the build's version changes) by the build's own last step.
// `leaveOut` names files the server then lacks (half of a build).
function anotherBuild(name, leaveOut = []) {
  const folder = served;
  const worker = path.join(artifacts, `${name}-sw.js`);
  fs.writeFileSync(worker, fs.readFileSync(path.join(repo, 'web/sw.js'), 'utf8') +
    `// ${name}\n`);
  execFileSync('python3', [path.join(repo, 'web/finish_site.py'), folder,
    path.join(repo, 'web/index.html'), worker], { stdio: 'ignore' });
  for (const file of leaveOut) {
    for (const suffix of ['', '.gz', '.br'])
      fs.rmSync(path.join(folder, file + suffix), { force: true });
  }
  return folder;
}

// The width and height of a PNG file's picture.
function pngSize(buffer) {
  return buffer.toString('latin1', 1, 4) === 'PNG' ?
    [buffer.readUInt32BE(16), buffer.readUInt32BE(20)] : null;
}

// Whether a page rectangle [x, y, width, height] lies inside the page less its insets.
function inside(rect, page, insets) {
  const [x, y, w, h] = rect;
  return x >= insets.left - 0.5 && y >= insets.top - 0.5 &&
    x + w <= page.width - insets.right + 0.5 && y + h <= page.height - insets.bottom + 0.5;
}

// The visit's replay, offered in a corner of the result screen (shown now), clear of the Play
// button: downloads it and returns its text ('' when none was offered).
async function downloadVisitReplay(page, until) {
  const offered = await until(() => getComputedStyle(document.getElementById('replay')).display !==
    'none', 'the replay link');
  const s = await page.evaluate(() => window.arenaState());
  const link = await page.evaluate(() => {
    const r = document.getElementById('replay').getBoundingClientRect();
    return [r.x, r.y, r.width, r.height];
  });
  const playAgain = s.screen.buttons.find((b) => b.object === 'PlayButton');
  const overlaps = (a, b) => a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] &&
    b[1] < a[1] + a[3];
  let replayText = '';
  let replayName = '';
  if (offered) {
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#replay')]);
    const file = path.join(artifacts, 'visit.replay');
    await download.saveAs(file);
    replayText = fs.readFileSync(file, 'utf8');
    replayName = download.suggestedFilename();
  }
  check(offered && link[3] < 40 && !!playAgain && !overlaps(link, playAgain.rect) &&
    /^arena-replay 1\n/.test(replayText) && /\nnow win\n/.test(replayText) &&
    /\nmatch \d+ win [0-9a-f]{16}\n/.test(replayText) && /\nend \d+ [0-9a-f]{16}\n$/.test(replayText),
  'the result screen offers the visit\'s replay as a small download clear of Play',
  `${replayName}, ${replayText.length} bytes, link ${link.map(Math.round)}`);
  return replayText;
}

// Plays the replay `name` of the served site in the page (`?replay=`) to its end and returns
// whether it got there and the page's state then; the page is left on a fresh game.
async function playReplayInThePage(page, url, until, name) {
  await page.goto(`${url}?replay=${name}`);
  const played = await until(() => window.arenaState && window.arenaState()?.replay?.over,
    `the replay ${name} to be played`, 240000);
  const s = await page.evaluate(() => window.arenaState());
  await page.goto(`${url}?test`);
  await until(() => window.arenaState && window.arenaState() !== null, 'the game again', 60000);
  return { played, s };
}

// The page's own build plays a visit's replay again, frame for frame (the replay is put on the
// site, where the page may fetch it).
async function replayInThePage(page, url, until, replayText) {
  fs.writeFileSync(path.join(served, 'visit.replay'), replayText);
  const { played, s } = await playReplayInThePage(page, url, until, 'visit.replay');
  check(played && s.replay.reproduced, '?replay= plays the visit again to the same state hashes',
    s.replay?.verdict ?? 'not over');
}

// A walk into the arena's far wall, recorded by the desktop's arena-sim (ARENA_SIM, else the
// test or release build's) and played by the page from that replay: the local player stops at
// the wall in both builds, within a few centimetres of the same place. The two builds' physics
// may part by rounding, never by walking through a wall.
async function walkAgreesWithTheDesktop(page, url, until) {
  const sim = [process.env.ARENA_SIM, path.join(repo, 'build/test/app/arena-sim'),
    path.join(repo, 'build/release/app/arena-sim')].find((p) => p && fs.existsSync(p));
  if (!sim) {
    console.log('  (no desktop arena-sim is built: the walk into a wall is not compared)');
    return;
  }
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'arena-walk-'));
  // Down on the lower screen, dragged up and held until the wall has stopped the player.
  fs.writeFileSync(path.join(scratch, 'walk.script'), ['0 findgame', '5 touch began 540 700',
    '5.1 touch moved 540 1000', '5.2 touch moved 540 1300', '13 touch ended 540 1300',
    '14 quit', ''].join('\n'));
  execFileSync(sim, ['--content', path.join(repo, 'content'), '--seed', '1', '--reset-progress',
    '--prefs', path.join(scratch, 'prefs.sqlite'), '--script', path.join(scratch, 'walk.script'),
    '--record', path.join(served, 'walk.replay'), '--report', path.join(scratch, 'report.json')],
  { stdio: ['ignore', 'ignore', 'inherit'] });
  const desktop = JSON.parse(fs.readFileSync(path.join(scratch, 'report.json'), 'utf8'));
  fs.rmSync(scratch, { recursive: true, force: true });
  const { played, s } = await playReplayInThePage(page, url, until, 'walk.replay');
  const [dx, , dz] = desktop.localPlayer.position;
  const [px, , pz] = s.localPlayer?.position ?? [NaN, 0, NaN];
  const apart = Math.hypot(px - dx, pz - dz);
  check(played && apart < 0.1, 'a walk into the wall ends where the desktop build ends it',
    `page (${px.toFixed(3)}, ${pz.toFixed(3)}), desktop (${dx.toFixed(3)}, ${dz.toFixed(3)}), ` +
    `${apart.toFixed(3)} m apart`);
}

async function main() {
  fs.mkdirSync(artifacts, { recursive: true });
  fs.rmSync(served, { recursive: true, force: true });
  fs.cpSync(site, served, { recursive: true, preserveTimestamps: true });
  const { server, url } = await startServer(served);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'arena-chromium-'));
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-gpu-sandbox',
    '--no-first-run', '--disable-background-networking', '--disable-component-update',
    '--disable-sync'];
  if (process.getuid && process.getuid() === 0)
    args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.ARENA_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args,
    viewport: phone,
    deviceScaleFactor: 3,
    isMobile: true,
    hasTouch: true,
  });
  try {
    // Vibrations are recorded, as a phone would play them.
    await context.addInitScript(() => {
      window.arenaVibrations = [];
      navigator.vibrate = (pattern) => { window.arenaVibrations.push(pattern); return true; };
    });
    const pageErrors = [];
    // The seed of each page load, as the page writes it in its console.
    const seedLines = [];
    const watch = (p) => {
      p.on('pageerror', (e) => pageErrors.push(e.message));
      p.on('console', (m) => { if (m.type() === 'error') pageErrors.push(m.text()); });
      p.on('console', (m) => {
        const line = /^seed: (\d+)$/.exec(m.text().trim());
        if (line)
          seedLines.push(Number(line[1]));
      });
      return p;
    };
    let page = watch(context.pages()[0] ?? await context.newPage());
    const state = () => page.evaluate(() => window.arenaState());
    // What the page shows, in a line: for a wait that ran out.
    const described = () => page.evaluate(async () => {
      const s = window.arenaState ? window.arenaState() : null;
      const registration = await navigator.serviceWorker?.getRegistration();
      return JSON.stringify({
        address: location.pathname + location.search,
        status: document.getElementById('status')?.textContent,
        controlled: !!navigator.serviceWorker?.controller,
        workers: registration && Object.fromEntries(['installing', 'waiting', 'active']
          .map((k) => [k, registration[k]?.state ?? null])),
        caches: await caches.keys(),
        game: s && {
          state: s.state, paused: s.paused, time: s.time, level: s.progress?.currentLevel,
          sound: s.sound, texts: s.screen.texts.map((t) => t.text).filter(Boolean).slice(0, 8),
          buttons: s.screen.buttons.map((b) => b.object),
        },
        frames: window.arenaFrameTimes?.()?.frames ?? null,
      });
    }).catch((e) => `unreadable (${e.message.split('\n')[0]})`);
    // Polls `test` in the page, across the page's own reloads.
    const until = async (test, what, timeout = 30000, arg = null) => {
      const end = Date.now() + timeout;
      while (Date.now() < end) {
        try {
          if (await page.evaluate(test, arg))
            return true;
        } catch {
          // the page is opening again
        }
        await page.waitForTimeout(50);
      }
      console.log(`  (timed out after ${timeout / 1000} s waiting for ${what}; the page: ` +
        `${await described()}) ${seconds()}`);
      return false;
    };
    // Waits until the page has drawn `count` more frames: a span the game would have advanced
    // in, however slowly this machine draws.
    const framesDrawn = async (count, what) => {
      const from = (await page.evaluate(() => window.arenaFrameTimes())).frames;
      return until((n) => window.arenaFrameTimes().frames >= n, `${count} frames (${what})`, 30000,
        from + count);
    };

    // What the page downloads, as sent (compressed).
    let cdp = await context.newCDPSession(page);
    let transferred = 0;
    await cdp.send('Network.enable');
    cdp.on('Network.loadingFinished', (e) => { transferred += e.encodedDataLength; });

    // Loading: the bundle is held back a moment, so the indicator can be seen waiting for it
    // while the program arrives.
    let releaseBundle;
    const bundleHeld = new Promise((resolve) => { releaseBundle = resolve; });
    await page.route('**/arena.data', async (route) => {
      await bundleHeld;
      await route.continue();
    });
    const loadStart = Date.now();
    await page.goto(`${url}?test`);
    const waiting = await page.evaluate(() => ({
      shown: getComputedStyle(document.getElementById('loading')).display !== 'none',
      running: window.arenaState() !== null,
    }));
    check(waiting.shown && !waiting.running, 'a loading indicator shows while the bundle arrives');
    const partway = await until(() => {
      const m = /^LOADING (\d+)%$/.exec(document.getElementById('status').textContent);
      return m && Number(m[1]) > 0 && Number(m[1]) < 100;
    }, 'the progress to show the program in and the bundle not', 30000);
    check(partway, 'the progress counts what has arrived',
      await page.evaluate(() => document.getElementById('status').textContent));
    releaseBundle();
    const loaded = await until(() => window.arenaState && window.arenaState() !== null,
      'the game to run', 60000);
    check(loaded, 'the page loads and runs the game', `${Date.now() - loadStart} ms`);
    if (!loaded)
      return;
    const firstSeed = (await state()).seed;
    check(seedLines.length === 1 && seedLines[0] === firstSeed,
      'the page writes the seed it plays once in its console', `seed lines ${seedLines}`);
    const meta = await page.evaluate(() => ({
      viewport: document.querySelector('meta[name=viewport]')?.content ?? '',
      touchAction: getComputedStyle(document.body).touchAction,
      scrolls: document.documentElement.scrollHeight > innerHeight,
      loadingShown: getComputedStyle(document.getElementById('loading')).display !== 'none',
    }));
    check(/user-scalable=no/.test(meta.viewport) && meta.touchAction === 'none' && !meta.scrolls,
      'the page neither zooms nor scrolls', `touch-action ${meta.touchAction}`);
    check(!meta.loadingShown, 'the loading indicator is gone once the game runs');

    // Installable: the manifest as chromium reads it, its icons, a worker that controls the page.
    const controlled = await until(() => navigator.serviceWorker.controller !== null,
      'the service worker to control the page', 30000);
    check(transferred <= downloadBudget, 'the first visit downloads at most 2 MB',
      `${(transferred / 1048576).toFixed(2)} MB over the wire`);
    const installErrors = (await cdp.send('Page.getInstallabilityErrors')).installabilityErrors;
    const { url: manifestUrl, errors: manifestErrors } = await cdp.send('Page.getAppManifest');
    check(controlled && manifestUrl && manifestErrors.length === 0 && installErrors.length === 0,
      'chromium finds the page installable',
      JSON.stringify({ controlled, manifestErrors, installErrors }));
    const manifest = await (await fetch(manifestUrl)).json();
    check(manifest.name === 'Arena' && manifest.short_name === 'Arena' &&
      manifest.display === 'standalone' && manifest.orientation === 'portrait' &&
      /^#[0-9a-f]{6}$/.test(manifest.theme_color) && /^#[0-9a-f]{6}$/.test(manifest.background_color),
    'the manifest names the game, standalone, portrait, with its colours');
    const icons = [];
    for (const icon of manifest.icons) {
      const body = Buffer.from(await (await fetch(new URL(icon.src, manifestUrl))).arrayBuffer());
      icons.push({ ...icon, drawn: pngSize(body)?.join('x') });
    }
    check(icons.every((i) => i.drawn === i.sizes) && icons.some((i) => i.sizes === '192x192') &&
      icons.some((i) => i.sizes === '512x512') && icons.some((i) => i.purpose === 'maskable'),
    'the icons are fetched at the sizes they claim, a maskable one among them',
    icons.map((i) => `${i.drawn} ${i.purpose}`).join(', '));
    const favicon = await page.evaluate(() => document.querySelector('link[rel=icon]').href);
    check(pngSize(Buffer.from(await (await fetch(favicon)).arrayBuffer()))?.[0] === 32,
      'the page has a favicon');

    // The menu.
    await until(() => (window.arenaState()?.screen.texts ?? []).some((t) => t.text === 'LEVEL 1'),
      'LEVEL 1');
    let s = await state();
    const label = s.screen.texts.find((t) => /^LEVEL \d+$/.test(t.text));
    check(label?.text === 'LEVEL 1', 'the menu shows LEVEL 1', `state ${s.state}`);

    // A phone's browser holds a page's sound until a touch; headless chromium does not, so the
    // test holds it as a phone would, and the first touch must let it go.
    await page.evaluate(() => window.AL.currentCtx.audioCtx.suspend());
    const held = await until(() => window.arenaState().sound.context === 'suspended',
      'the page\'s sound to be held');
    s = await state();
    check(held && s.sound.music === 'menu', 'the page\'s sound waits for a touch',
      `audio ${s.sound.context}, music ${s.sound.music}`);

    // Play.
    const play = s.screen.buttons.find((b) => b.object === 'PlayButton');
    if (!check(!!play, 'the menu shows the Play button'))
      return;
    const [px, py, pw, ph] = play.rect;
    await page.touchscreen.tap(px + pw / 2, py + ph / 2);
    const playing = await until(() => window.arenaState().state === 'Playing', 'Playing');
    s = await state();
    check(playing, 'a tap on Play starts a match', `state ${s.state}`);
    await until(() => window.arenaState().sound.context === 'running', 'the sound to run');
    s = await state();
    check(s.sound.context === 'running' && s.sound.music === 'match' && s.sound.lastCue !== '',
      'the tap starts the sound, and the match its music',
      `audio ${s.sound.context}, music ${s.sound.music}, last cue ${s.sound.lastCue}`);
    const rosterOf = (st) => st.enemies.map((e) => [e.displayName, e.flag, e.skin].join(' '));
    const firstRoster = rosterOf(s);

    // Hidden page: game time stands still until the next touch.
    await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    const hiddenAt = (await state()).time;
    await framesDrawn(10, 'hidden');
    s = await state();
    check(s.paused && s.time === hiddenAt, 'a hidden page stops game time',
      `paused ${s.paused}, time ${hiddenAt.toFixed(3)} -> ${s.time.toFixed(3)}`);
    await page.evaluate(() => {
      delete document.hidden;
      delete document.visibilityState;
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await page.touchscreen.tap(phone.width / 2, phone.height * 0.15);
    const resumed = await until((t) => !window.arenaState().paused && window.arenaState().time > t,
      'the game to resume', 30000, hiddenAt);
    s = await state();
    check(resumed, 'the next touch resumes it',
      `paused ${s.paused}, time ${hiddenAt.toFixed(3)} -> ${s.time.toFixed(3)}`);
    // A phone locked or a call coming: the page frozen, or put away.
    for (const [target, type] of [['document', 'freeze'], ['window', 'pagehide']]) {
      await page.evaluate(([t, e]) => (t === 'document' ? document : window)
        .dispatchEvent(new Event(e)), [target, type]);
      // The game sees the interruption on its next frame.
      const paused = await until(() => window.arenaState().paused, `${type} to pause the game`);
      const stoppedAt = (await state()).time;
      await framesDrawn(10, type);
      s = await state();
      const stood = paused && s.paused && s.time === stoppedAt;
      const stoodAt = s.time;
      await page.touchscreen.tap(phone.width / 2, phone.height * 0.15);
      const going = await until((t) => !window.arenaState().paused && window.arenaState().time > t,
        `the game to resume after ${type}`, 30000, stoppedAt);
      s = await state();
      check(stood && going, `${type} pauses the game until a touch`,
        `paused ${paused}, time ${stoppedAt.toFixed(3)} -> ${stoodAt.toFixed(3)} paused, ` +
        `${s.time.toFixed(3)} after the touch`);
    }

    // The visit plays a fresh seed, and a charge may kill the local player at any moment: where a
    // check needs a match in play, a defeat is followed to the menu and the next match started.
    const inPlay = async (why) => {
      if ((await state()).state === 'Playing')
        return true;
      console.log(`  (the match ended before ${why}, state ${(await state()).state}; the next ` +
        `one starts) ${seconds()}`);
      await until(() => window.arenaState().screen.buttons.some((b) => b.object === 'PlayButton'),
        `the menu before ${why}`, 60000);
      await page.evaluate(() => window.arenaCommand('findgame'));
      return until(() => window.arenaState().state === 'Playing', `a match for ${why}`, 120000);
    };

    // A swipe: one finger down, dragged up the screen, held, lifted.
    await inPlay('the swipe');
    s = await state();
    const before = s.localPlayer?.position ?? null;
    const from = { x: phone.width / 2, y: phone.height * 0.7 };
    const to = { x: phone.width / 2, y: phone.height * 0.5 };
    const touch = (type, p) => cdp.send('Input.dispatchTouchEvent',
      { type, touchPoints: p ? [{ x: p.x, y: p.y, id: 1 }] : [] });
    // A finger's first frame shows it where it is by then, so the drag waits for that frame.
    const sawSince = (phase, frame) => until(([p, after]) =>
      window.arenaState().touches.some((t) => t.phase === p && t.frame > after),
    `a finger ${phase} after frame ${frame}`, 30000, [phase, frame]);
    const lastFrameOf = (st) => (st.touches.length ? st.touches[st.touches.length - 1].frame : 0);
    const swipeFrom = lastFrameOf(s);
    await touch('touchStart', from);
    await sawSince('began', swipeFrom);
    // Each step of the drag in a frame of its own, as a phone's touch events come.
    for (let i = 1; i <= 10; i++) {
      await touch('touchMove', { x: from.x + (to.x - from.x) * i / 10, y: from.y + (to.y - from.y) * i / 10 });
      await framesDrawn(1, 'a step of the swipe');
    }
    // Held for 0.8 s of game time, which is longer than that where frames come slowly.
    const heldFrom = (await state()).time;
    await until((t) => window.arenaState().time >= t + 0.8, 'the swipe\'s hold', 30000, heldFrom);
    await touch('touchEnd', null);
    await sawSince('ended', swipeFrom);
    s = await state();
    const seen = s.touches.filter((t) => t.finger === 0);
    const began = seen.findLast((t) => t.phase === 'began');
    const ended = seen.findLast((t) => t.phase === 'ended');
    const moves = seen.filter((t) => t.phase === 'moved' && began && t.frame > began.frame);
    // Page points to reference pixels: the letterboxed 1080x1920 screen, y up.
    const scale = Math.min(phone.width / 1080, phone.height / 1920);
    const offsetY = (phone.height - 1920 * scale) / 2;
    const toReference = (p) => [p.x / scale, (phone.height - p.y - offsetY) / scale];
    const near = (a, b) => Math.abs(a[0] - b[0]) < 4 && Math.abs(a[1] - b[1]) < 4;
    check(began && ended && moves.length >= 3 && near(began.position, toReference(from)) &&
      near(ended.position, toReference(to)),
    'a swipe reaches the game as one finger in reference pixels',
    began && ended ? `began ${began.position.map(Math.round)}, ${moves.length} moves, ended ` +
      `${ended.position.map(Math.round)}` : JSON.stringify(seen.slice(-4)));
    const after = s.localPlayer?.position ?? null;
    if (s.localPlayerHasBody) {
      const moved = before && after ? Math.hypot(after[0] - before[0], after[2] - before[2]) : 0;
      check(moved > 0.3, 'the swipe moves the local player', `${moved.toFixed(2)} m across the floor`);
    } else {
      console.log('  (the local player is not a physics body in this content yet: its movement ' +
        `is not checked; position ${JSON.stringify(after)})`);
    }

    // The mouse is one finger too: a drag with the left button down.
    const lastFrame = lastFrameOf(s);
    await page.mouse.move(to.x, to.y);
    await page.mouse.down();
    await sawSince('began', lastFrame);
    await page.mouse.move(from.x, from.y, { steps: 5 });
    await page.mouse.up();
    await sawSince('ended', lastFrame);
    s = await state();
    const dragged = s.touches.filter((t) => t.frame > lastFrame);
    const mouseBegan = dragged.find((t) => t.phase === 'began');
    const mouseEnded = dragged.findLast((t) => t.phase === 'ended');
    check(mouseBegan && mouseEnded && mouseBegan.finger === mouseEnded.finger &&
      near(mouseBegan.position, toReference(to)) && near(mouseEnded.position, toReference(from)) &&
      dragged.every((t) => t.finger === mouseBegan.finger),
    'a mouse drag reaches the game as one finger', `${dragged.length} touch changes`);

    // Frame times on the first level, measured by the page itself over a span of play (once
    // more if the match ended during it).
    let first;
    let times;
    for (let attempt = 1; attempt <= 2; attempt++) {
      await inPlay('the frame-time measurement');
      first = await page.evaluate(() => window.arenaFrameTimes());
      await page.waitForTimeout(measureSeconds * 1000);
      times = await page.evaluate(() => window.arenaFrameTimes());
      s = await state();
      if (s.state === 'Playing')
        break;
      console.log(`  (the match ended during the measurement, state ${s.state}) ${seconds()}`);
    }
    const drawn = times.frames - first.frames;
    const intervals = times.intervalsMs.slice(-drawn);
    const work = times.workMs.slice(-drawn);
    const mean = intervals.reduce((a, b) => a + b, 0) / intervals.length;
    const fps = 1000 / mean;
    console.log(`  frame times over ${measureSeconds} s of play on level ${s.currentLevelId} ` +
      `(${drawn} frames, ${s.page[0]}x${s.page[1]} page pixels at pixel ratio ${s.pixelRatio}): ` +
      `${fps.toFixed(1)} fps; interval mean ${mean.toFixed(2)} ms, median ` +
      `${percentile(intervals, 0.5).toFixed(2)}, 95th ${percentile(intervals, 0.95).toFixed(2)}, ` +
      `max ${Math.max(...intervals).toFixed(2)} ms; work in the frame mean ` +
      `${(work.reduce((a, b) => a + b, 0) / work.length).toFixed(2)} ms, 95th ` +
      `${percentile(work, 0.95).toFixed(2)} ms`);
    // The game's own step, and the heap allocations of steady frames (neither they nor the
    // frame before created or destroyed an object or resized the canvas), as the page counts
    // them.
    const step = times.stepMs.slice(-drawn);
    const allocations = times.allocations.slice(-drawn);
    const steady = times.steady.slice(-drawn);
    const steadyAllocations = allocations.filter((_, i) => steady[i]);
    const perSteadyFrame = steadyAllocations.reduce((a, b) => a + b, 0) /
      Math.max(1, steadyAllocations.length);
    console.log(`  the game's step in the frame: mean ` +
      `${(step.reduce((a, b) => a + b, 0) / step.length).toFixed(2)} ms, 95th ` +
      `${percentile(step, 0.95).toFixed(2)} ms; heap allocations per steady frame ` +
      `${perSteadyFrame.toFixed(2)} over ${steadyAllocations.length} steady frames, ` +
      `${steadyAllocations.filter((n) => n > 0).length} of which allocate`);
    check(steadyAllocations.length >= drawn / 2 &&
      allocations.every((n) => Number.isInteger(n) && n >= 0),
    'the page counts the heap allocations of its frames',
    `${steadyAllocations.length} of ${drawn} frames steady`);
    console.log(fps >= 57 ? '  the page holds 60 fps' :
      '  the page stays below 60 fps here: headless chromium draws WebGL and composites the page ' +
      'with SwiftShader on the CPU, and the work in the frame includes waiting for that drawing ' +
      '(the UI renderer reads GL state back once a frame)');
    check(s.state === 'Playing', 'the match is still on after the measurement', `state ${s.state}`);

    // A screenshot with real content.
    const shot = await page.screenshot({ path: path.join(artifacts, 'playing.png') });
    const spread = colourSpread(decodePng(shot));
    check(spread.colours >= 16 && spread.topShare < 0.9, 'the screenshot shows real content',
      `${spread.colours} colours, the commonest covers ${(100 * spread.topShare).toFixed(0)}%`);

    // A win is kept across a reload.
    await inPlay('the win');
    const answer = await page.evaluate(() => window.arenaCommand('win'));
    const saved = await until(() => window.arenaState().progress?.currentLevel === 2,
      'the won match to be saved');
    const stored = await page.evaluate(() => localStorage.getItem('progress_level'));
    check(answer === '' && saved && stored === '2', 'a won match advances and stores the level',
      `progress_level ${stored}`);
    const wonBuzz = await page.evaluate(() => window.arenaVibrations);
    check(JSON.stringify(wonBuzz.at(-1)) === '[40,60,80]', 'the phone vibrates for the win',
      JSON.stringify(wonBuzz));

    const replayText = await downloadVisitReplay(page, until);
    await page.unroute('**/arena.data');
    await page.reload();
    await until(() => window.arenaState && window.arenaState() !== null, 'the reloaded game', 60000);
    await until(() => (window.arenaState()?.screen.texts ?? []).some((t) => t.text === 'LEVEL 2'),
      'LEVEL 2');
    s = await state();
    check(s.progress?.currentLevel === 2 &&
      s.screen.texts.some((t) => t.text === 'LEVEL 2'), 'a reload keeps the progress',
    `level ${s.progress?.currentLevel}`);

    // Vibrations: one for the local player's death; none once the menu's switch mutes the game.
    const tapButton = async (name) => {
      const b = (await state()).screen.buttons.find((x) => x.object === name);
      if (b)
        await page.touchscreen.tap(b.rect[0] + b.rect[2] / 2, b.rect[1] + b.rect[3] / 2);
      return !!b;
    };
    const dieInAMatch = async () => {
      await tapButton('PlayButton');
      await until(() => window.arenaState().state === 'Playing', 'Playing');
      await page.evaluate(() => window.arenaCommand('kill local'));
      await until(() => window.arenaState().screen.buttons.some((b) => b.object === 'PlayButton'),
        'the menu after the defeat');
      return page.evaluate(() => window.arenaVibrations);
    };
    const died = await dieInAMatch();
    check(JSON.stringify(died.at(-1)) === '[200]', 'the phone vibrates when the local player dies',
      JSON.stringify(died));
    const switched = await tapButton('Sound Toggle') &&
      await until(() => window.arenaState().sound.muted, 'the sound to be muted');
    s = await state();
    const keys = await page.evaluate(() => Object.keys(localStorage).sort());
    check(switched && s.sound.muted &&
      await page.evaluate(() => localStorage.getItem('settings_muted')) === '1' &&
      JSON.stringify(keys) === JSON.stringify(
        ['progress_isNewSkin', 'progress_level', 'progress_skin', 'settings_muted']),
    'the menu\'s sound switch mutes, kept under its own key beside the three of the progress',
    keys.join(', '));
    const mutedBuzzes = await dieInAMatch();
    check(mutedBuzzes.length === died.length, 'muted, the phone does not vibrate',
      `${mutedBuzzes.length - died.length} more`);
    // The first visit's seed in the address plays its roster again.
    await page.goto(`${url}?test&seed=${firstSeed}`);
    await until(() => window.arenaState && window.arenaState() !== null, 'the seeded game', 60000);
    await page.evaluate(() => window.arenaCommand('findgame'));
    await until(() => window.arenaState().enemies.length > 0, 'the seeded roster');
    s = await state();
    check(s.seed === firstSeed && seedLines[seedLines.length - 1] === firstSeed &&
      rosterOf(s).join() === firstRoster.join(), '?seed=N plays that seed\'s roster again',
    `seed ${s.seed}: ${rosterOf(s).join(', ')} against ${firstRoster.join(', ')}`);

    await replayInThePage(page, url, until, replayText);
    await walkAgreesWithTheDesktop(page, url, until);

    const running = () => until(() => window.arenaState && window.arenaState() !== null &&
      window.arenaState().screen.buttons.some((b) => b.object === 'PlayButton'), 'the menu', 60000);
    const playOneMatch = async (what) => {
      s = await state();
      const button = s.screen.buttons.find((b) => b.object === 'PlayButton');
      await page.touchscreen.tap(button.rect[0] + button.rect[2] / 2, button.rect[1] + button.rect[3] / 2);
      const started = await until(() => window.arenaState().state === 'Playing', 'Playing');
      const level = (await state()).progress.currentLevel;
      await page.evaluate(() => window.arenaCommand('win'));
      const won = await until((l) => window.arenaState().progress.currentLevel > l, `${what}: a win`,
        15000, level);
      check(started && won, what, `level ${level} won`);
    };
    const levelBefore = (await state()).progress.currentLevel;
    const cacheNames = () => page.evaluate(() => caches.keys());
    const [firstCache] = await cacheNames();

    // A new build at the same address: the next visit finds it and downloads it whole while
    // the installed game plays; once that game is closed, the next start runs the new build,
    // with the progress kept.
    // Chromium (156) holds a page's update check for up to about a minute after the previous
    // one, so the new build may be found only that long after the visit.
    const updateDeadline = 150000;
    anotherBuild('next-build');
    const visited = Date.now();
    await page.reload();
    await running();
    const downloaded = await until(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      return registration?.waiting !== null && registration?.waiting !== undefined;
    }, 'the new build to be downloaded', updateDeadline);
    const downloadSeconds = ((Date.now() - visited) / 1000).toFixed(1);
    // The next start: the game's page closed, the waiting worker takes over (seen from a blank
    // page, which is no page of the game), and the game opens again.
    const blank = watch(await context.newPage());
    cdp = await context.newCDPSession(blank);
    const workers = new Map();
    const tookOver = new Promise((resolve) => {
      cdp.on('ServiceWorker.workerVersionUpdated', ({ versions }) => {
        for (const v of versions)
          workers.set(v.versionId, v.status);
        const statuses = [...workers.values()];
        if (statuses.includes('activated') && !statuses.includes('installed'))
          resolve(true);
      });
    });
    await cdp.send('ServiceWorker.enable');
    await page.close();
    page = blank;
    const tookOverInTime = await Promise.race([tookOver,
      new Promise((resolve) => setTimeout(resolve, 60000, false).unref())]);
    if (!tookOverInTime)
      console.log(`  (timed out after 60 s waiting for the new worker to take over; workers: ` +
        `${JSON.stringify([...workers.values()])}) ${seconds()}`);
    await page.goto(`${url}?test`);
    // Once it has taken over, the new worker deletes the old build's cache.
    const replaced = await running() && await until(async () => navigator.serviceWorker.controller &&
      (await caches.keys()).length === 1, 'the old cache to go');
    const namesAfter = await cacheNames();
    s = await state();
    check(downloaded && replaced && namesAfter.length === 1 && namesAfter[0] !== firstCache &&
      s.progress.currentLevel === levelBefore &&
      s.screen.texts.some((t) => t.text === `LEVEL ${levelBefore}`),
    'a new build replaces the cached one and keeps the progress',
    `${firstCache} -> ${namesAfter.join(', ')}, level ${s.progress.currentLevel}, downloaded ` +
    `${downloadSeconds} s after the visit`);

    // Half of a build on the server (its bundle missing): the update fails and the installed
    // game stays as it is.
    // An install going on fills a cache of its own, so the caches are read when none is.
    const noInstall = () => until(async () =>
      !(await navigator.serviceWorker.getRegistration()).installing, 'no update to be installing');
    anotherBuild('half-build', ['arena.data']);
    await page.reload();
    await running();
    // Besides the page's own update check (which may still be on its way), one the test sees
    // through: the server's new worker is found, and its install fails.
    const tried = await page.evaluate(async (deadline) => {
      const registration = await navigator.serviceWorker.getRegistration();
      const late = (answer) => new Promise((resolve) => setTimeout(resolve, deadline, answer));
      const found = new Promise((resolve) =>
        registration.addEventListener('updatefound', () => resolve(true), { once: true }));
      const checked = await Promise.race([
        registration.update().then(() => 'done', (e) => e.message), late('no answer')]);
      return { checked, found: await Promise.race([found, late(false)]) };
    }, updateDeadline);
    const settled = await noInstall();
    const waitingAfter = await page.evaluate(async () =>
      (await navigator.serviceWorker.getRegistration()).waiting !== null);
    await page.reload();
    const kept = await running() && await noInstall();
    const namesKept = await cacheNames();
    check(tried.found && settled && !waitingAfter && kept &&
      JSON.stringify(namesKept) === JSON.stringify(namesAfter) &&
      (await state()).progress.currentLevel === levelBefore,
    'an update the server holds only half of leaves the installed game',
    `${JSON.stringify({ ...tried, settled, waitingAfter })}, caches ${JSON.stringify(namesKept)}`);

    // Offline: the page and the whole game come from the cache, and a match plays.
    await context.setOffline(true);
    const offlineStart = Date.now();
    await page.reload();
    const offline = await running();
    const cachedStart = Date.now() - offlineStart;
    check(offline, 'offline, a reload starts the game from the cache', `${cachedStart} ms`);
    console.log(`  cached start with the network off: ${cachedStart} ms from reload to the menu`);
    if (offline)
      await playOneMatch('offline, a match plays');
    await context.setOffline(false);


    // A notched phone: the screens keep clear of its safe-area insets.
    const notched = { width: 360, height: 640 };
    const insets = { top: 44, bottom: 34, left: 0, right: 0 };
    await page.setViewportSize(notched);
    await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets });
    // The page reads the insets, and the game has drawn a frame with them at the new size.
    const given = await until(([want, size]) => {
      const area = Module.safeArea;
      const page = window.arenaState().page;
      return area[1] === want.top && area[3] === want.bottom && page[0] === size.width &&
        page[1] === size.height;
    }, 'the page to read the insets', 30000, [insets, notched]);
    await framesDrawn(2, 'the insets');
    s = await state();
    const menuRects = [...s.screen.texts, ...s.screen.buttons];
    check(given && s.screen.buttons.some((b) => b.object === 'PlayButton') &&
      menuRects.every((r) => inside(r.rect, notched, insets)),
    'with safe-area insets the menu lies inside the safe area',
    menuRects.filter((r) => !inside(r.rect, notched, insets)).map((r) => r.object).join(', '));
    await page.screenshot({ path: path.join(artifacts, 'insets-menu.png') });
    s = await state();
    const play2 = s.screen.buttons.find((b) => b.object === 'PlayButton');
    await page.touchscreen.tap(play2.rect[0] + play2.rect[2] / 2, play2.rect[1] + play2.rect[3] / 2);
    await until(() => window.arenaState().state === 'Playing' &&
      window.arenaState().screen.texts.some((t) => t.object === 'Level Time Left' && t.text),
    'the HUD');
    s = await state();
    // Name tags follow their characters, wherever they run; the HUD's own texts stay put.
    const hudTexts = s.screen.texts.filter((t) => t.object !== 'Name');
    check(s.state === 'Playing' && hudTexts.length > 0 &&
      hudTexts.every((t) => inside(t.rect, notched, insets)),
    'with safe-area insets the HUD texts lie inside the safe area',
    hudTexts.map((t) => `${t.object} ${t.rect.map(Math.round)}`).join('; '));
    await page.screenshot({ path: path.join(artifacts, 'insets-playing.png') });
    await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: {} });

    // Held sideways: the notice covers the game, which stands still even when touched.
    await page.setViewportSize({ width: phone.height, height: phone.width });
    const noticed = await until(() => getComputedStyle(document.getElementById('upright')).display
      !== 'none', 'the notice');
    // The game sees the page hold it on its next frame.
    const pausedSideways = await until(() => window.arenaState().paused, 'the game to be held');
    const heldAt = (await state()).time;
    await page.touchscreen.tap(phone.height / 2, phone.width / 2);
    await framesDrawn(15, 'held sideways');
    s = await state();
    check(noticed && pausedSideways && s.paused && s.time === heldAt,
      'held sideways, the notice shows and the game does not advance',
      `time ${heldAt.toFixed(3)} -> ${s.time.toFixed(3)}`);
    await page.screenshot({ path: path.join(artifacts, 'landscape.png') });
    await page.setViewportSize(phone);
    await until(() => getComputedStyle(document.getElementById('upright')).display === 'none',
      'the notice to go');
    await page.touchscreen.tap(phone.width / 2, phone.height * 0.15);
    const upright = await until((t) => !window.arenaState().paused && window.arenaState().time > t,
      'the game to resume upright', 30000, heldAt);
    s = await state();
    check(upright, 'upright again, a touch resumes the game',
      `paused ${s.paused}, time ${heldAt.toFixed(3)} -> ${s.time.toFixed(3)}`);

    check(pageErrors.length === 0, 'the page reports no errors', pageErrors.slice(0, 3).join(' | '));
  } finally {
    await context.close();
    server.kill();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  await desktop();
}

// A desktop browser in a wide window: no notice, the game runs as before.
async function desktop() {
  const { server, url } = await startServer();
  const browser = await chromium.launch({
    executablePath: process.env.ARENA_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
      ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [])],
  });
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
    await page.goto(url);
    await page.waitForFunction(() => window.arenaState && window.arenaState() !== null, null,
      { timeout: 60000 });
    const t0 = (await page.evaluate(() => window.arenaState())).time;
    const runs = await page.waitForFunction((t) => window.arenaState().time > t, t0,
      { timeout: 30000 }).then(() => true, () => false);
    const s = await page.evaluate(() => ({
      notice: getComputedStyle(document.getElementById('upright')).display,
      state: window.arenaState(),
    }));
    check(runs && s.notice === 'none' && !s.state.paused && s.state.time > t0,
      'a desktop browser in a wide window shows no notice and runs the game',
      `notice ${s.notice}, paused ${s.state.paused}, time ${t0.toFixed(3)} -> ` +
      `${s.state.time.toFixed(3)}`);
  } finally {
    await browser.close();
    server.kill();
  }
}

try {
  await main();
} catch (e) {
  check(false, 'the browser test runs', e.stack ?? String(e));
}
console.log(`${passed} passed, ${failed.length} failed ${seconds()}`);
if (failed.length > 0)
  console.log(`FAILED: ${failed.join('; ')}`);
process.exit(failed.length === 0 && passed > 0 ? 0 : 1);
