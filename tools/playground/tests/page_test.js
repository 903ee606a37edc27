// The playground page in Debian's Chromium, opened from file:// as a player opens it, driven by
// playwright-core. It checks the page against the native tools: the timeline CSV against tarrow-sim
// for every example ride, the downloaded KelmTarrow.ini against the plugin's reader on Linux and
// Windows' reader under Wine, the warnings against tarrow-check's; and that pasted text and links
// stay text, crafted links are refused or stopped, and the page makes no network request.
//
//   node --test-reporter=spec page_test.js --page HTML --sim TARROW-SIM --check TARROW-CHECK
//        [--wine-check KelmTarrow-check.exe] --out DIR
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const zlib = require('node:zlib');
const { chromium } = require('playwright-core');

const options = {};
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const name of ['page', 'sim', 'check', 'wine-check', 'out']) if (options[name]) options[name] = path.resolve(options[name]);
const root = path.resolve(__dirname, '../../..');
const pageUrl = pathToFileURL(path.resolve(options.page)).href;
const out = path.resolve(options.out);
fs.mkdirSync(out, { recursive: true });
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tarrow-playground-'));

let browser;
let requests = []; // every network request the browser was about to send, by URL

test.before(async () => {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-features=Translate,MediaRouter',
    '--proxy-server=127.0.0.1:9']; // whatever might still leave goes to a closed port here (loopback stays direct)
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox'); // Chromium's sandbox refuses root
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args });
});
test.after(async () => {
  if (browser) await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
});

// A page at the playground (or at a link to it), with every request the browser sends counted
// through the DevTools protocol: the page's own and those of its workers.
async function openPage(url = pageUrl, viewport = { width: 1280, height: 720 }) {
  const context = await browser.newContext({ viewport, acceptDownloads: true });
  const page = await context.newPage();
  await countRequests(page);
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.errors = errors;
  await page.goto(url);
  await page.waitForFunction(() => document.querySelectorAll('#settings-form input').length === 11);
  return page;
}

async function countRequests(page) {
  const session = await page.context().newCDPSession(page);
  session.on('Network.requestWillBeSent', (event) => requests.push(event.request.url));
  await session.send('Network.enable');
  page.context().on('request', (request) => requests.push(request.url())); // workers' requests too
}

async function runAndWait(page) {
  await page.evaluate(() => { document.getElementById('timeline-csv').textContent = ''; });
  await page.click('#run-button');
  await page.waitForFunction(() =>
    document.getElementById('timeline-csv').textContent !== '' || !document.getElementById('scenario-error').hidden,
  null, { timeout: 60000 });
}

function native(program, args, cwd) {
  const result = spawnSync(program, args, { cwd, encoding: 'utf8' });
  return { status: result.status, stdout: result.stdout, stderr: result.stderr };
}

// The rides the page offers, as it has them.
async function pageRides(page) {
  return page.evaluate(() => JSON.parse(document.getElementById('page-data').textContent).rides);
}

test('the page opened from file:// runs the ride it shows', async () => {
  const page = await openPage();
  assert.match(page.url(), /^file:\/\//);
  await runAndWait(page);
  assert.match(await page.textContent('#status'), /^Done: 120 s of game time/);
  assert.ok((await page.locator('#result-0 .figures li').count()) >= 4);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the timeline CSV equals tarrow-sim\'s for every example ride and settings file', async () => {
  const page = await openPage();
  const rides = await pageRides(page);
  const scenarios = fs.readdirSync(path.join(root, 'tools/tarrow-sim/scenarios')).filter((f) => f.endsWith('.scn'));
  const ownRides = fs.readdirSync(path.join(root, 'tools/playground/rides')).filter((f) => f.endsWith('.scn'));
  assert.equal(rides.length, scenarios.length + ownRides.length, 'the page offers every example ride');
  const settingsFiles = [path.join(root, 'dist/KelmTarrow.ini'), path.join(root, 'tools/tarrow-sim/scenarios/governor-off.ini')];
  for (const ride of rides) {
    const file = path.join(work, ride.name + '.scn');
    fs.writeFileSync(file, ride.text);
    for (const ini of settingsFiles) {
      const outDir = path.join(work, 'sim-' + path.basename(ini));
      const result = native(options.sim, ['--no-progress', '--ini', ini, '--out', outDir, file]);
      assert.equal(result.status, 0, result.stderr);
      await page.selectOption('#ride-choice', ride.name);
      await page.fill('#ini-text', fs.readFileSync(ini, 'utf8'));
      await runAndWait(page);
      const csv = await page.textContent('#timeline-csv');
      const expected = fs.readFileSync(path.join(outDir, ride.name + '-timeline.csv'), 'utf8');
      assert.ok(csv === expected, `${ride.name} with ${path.basename(ini)}: the page's CSV differs from tarrow-sim's`);
    }
  }
  await page.context().close();
});

// The eleven values of a settings table as KelmTarrow-check prints it: key -> value.
function checkTable(text) {
  const values = {};
  for (const line of text.split(/\r?\n/)) {
    const match = /^\s+\[[A-Z]+\]\s+(\S+)\s+(-?\d+)/.exec(line);
    if (match) values[match[1]] = Number(match[2]);
  }
  return values;
}

test('KelmTarrow.ini set in the form and downloaded reads back as shown, on Linux and under Wine', async () => {
  const page = await openPage();
  await page.uncheck('#setting-Track_Weapons');
  await page.fill('#setting-Add_To_Tracking_Range', '45');
  await page.fill('#setting-Deletion_Range_In_Town', '350');
  await page.fill('#setting-Lowest_Acceptable_FPS', '25');
  await page.uncheck('#setting-Should_Use_Lowest_Acceptable_FPS');
  await page.waitForFunction(() => document.getElementById('setting-Lowest_Acceptable_FPS-reads').textContent.includes('25'));
  const shown = await page.evaluate(() => Object.fromEntries(
    [...document.querySelectorAll('#settings-form input')].map((input) =>
      [input.id.replace('setting-', ''), input.type === 'checkbox' ? (input.checked ? 1 : 0) : Number(input.value)])));
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download-ini')]);
  assert.equal(download.suggestedFilename(), 'KelmTarrow.ini');
  const folder = path.join(work, 'game');
  fs.mkdirSync(folder, { recursive: true });
  const file = path.join(folder, 'KelmTarrow.ini');
  await download.saveAs(file);
  const bytes = fs.readFileSync(file, 'latin1');
  assert.equal(bytes.split('\n').length, bytes.split('\r\n').length, 'every line ends in CRLF');
  assert.deepEqual(shown, { Track_Vehicles: 1, Track_Weapons: 0, Track_Corpses: 1, Track_Objects: 1, Track_Living_Horses: 1,
    Add_To_Tracking_Range: 45, Add_To_Tracking_Range_Living_Horses: 30, Deletion_Range_In_Town: 350,
    Deletion_Range_Wilderness: 600, Should_Use_Lowest_Acceptable_FPS: 0, Lowest_Acceptable_FPS: 25 });

  // The plugin's own reader on Linux, as tarrow-sim loads a settings file.
  const linux = native(options.sim, ['--print-settings', file]);
  assert.equal(linux.status, 0, linux.stderr);
  const read = Object.fromEntries(linux.stdout.trim().split('\n').map((line) => {
    const [key, value] = line.split(' = ');
    return [key, Number(value)];
  }));
  assert.deepEqual(read, shown);

  // Windows' GetPrivateProfileIntA under Wine, through the settings check that ships.
  if (options['wine-check']) {
    fs.writeFileSync(path.join(folder, 'ScriptHookRDR2.dll'), '');
    fs.writeFileSync(path.join(folder, 'KelmTarrow.asi'), '');
    const env = { ...process.env, WINEDEBUG: '-all', WINEPREFIX: process.env.WINEPREFIX || path.join(root, 'build/wineprefix') };
    const wine = spawnSync(process.env.WINE || '/usr/lib/wine/wine64', [options['wine-check'], 'KelmTarrow.ini'],
      { cwd: folder, env, encoding: 'latin1', input: '\r\n' });
    assert.equal(wine.status, 0, wine.stdout + wine.stderr);
    assert.deepEqual(checkTable(wine.stdout), shown);
  }
  await page.context().close();
});

// tarrow-check's warnings, each paragraph joined into one line.
function checkWarnings(text) {
  const warnings = [];
  for (const line of text.split('\n')) {
    if (line.startsWith('Warning: ')) warnings.push(line.slice('Warning: '.length).trim());
    else if (/^\s{9}\S/.test(line) && warnings.length) warnings[warnings.length - 1] += ' ' + line.trim();
    else if (line.trim() === '' || /^\S/.test(line)) warnings.push(null);
  }
  return warnings.filter((warning) => warning !== null);
}

test('an INI with mistakes gives the settings check\'s warnings, in tarrow-check\'s words, marked where they stand', async () => {
  const ini = '[TARROW]\r\nTrack_Weapons=yes\r\nTrack_Corpses=1\r\nTrack_Corpses=0\r\n[RANGE]\r\nAdd_To_Tracking_Range=3OO\r\n' +
    'Deletion_Range_Wildernes=900\r\nDeletion_Range_In_Town=\r\n[PERFORMANCE]\r\nLowest_Acceptable_FPS=0\r\n';
  const folder = path.join(work, 'mistakes');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'KelmTarrow.ini'), ini);
  fs.writeFileSync(path.join(folder, 'ScriptHookRDR2.dll'), '');
  fs.writeFileSync(path.join(folder, 'KelmTarrow.asi'), '');
  const check = native(options.check, [path.join(folder, 'KelmTarrow.ini')]);
  assert.equal(check.status, 1, check.stdout + check.stderr);
  const expected = checkWarnings(check.stdout);
  assert.ok(expected.length >= 4, 'tarrow-check finds the mistakes: ' + check.stdout);

  const page = await openPage();
  await page.fill('#ini-text', ini);
  await page.waitForFunction(() => document.getElementById('setting-Add_To_Tracking_Range').value === '3');
  const warnings = await page.$$eval('#ini-warnings li', (items) => items.map((item) => item.textContent));
  assert.deepEqual(warnings, expected);
  const range = page.locator('#setting-Add_To_Tracking_Range').locator('xpath=..');
  assert.match(await range.getAttribute('class'), /differs/);
  assert.equal(await page.textContent('#setting-Add_To_Tracking_Range-reads'), 'Line 6 says "3OO", which Tarrow reads as 3.');
  assert.equal(await page.isChecked('#setting-Track_Weapons'), false);
  await page.context().close();
});

test('a scenario with an error gives tarrow-sim\'s message at its line', async () => {
  const scenario = 'duration 60\npath 0 0 0\npath 30 100 0\nfps 10 5000\n';
  const file = path.join(work, 'broken.scn');
  fs.writeFileSync(file, scenario);
  const result = native(options.sim, ['--no-progress', '--out', work, file]);
  assert.equal(result.status, 1);
  const message = result.stderr.trim().replace('tarrow-sim: ' + file + ':4: ', '');
  const page = await openPage();
  await page.fill('#scenario-text', scenario);
  await runAndWait(page);
  assert.equal(await page.textContent('#scenario-error'), 'Line 4: ' + message);
  assert.equal(await page.getAttribute('#scenario-text', 'aria-invalid'), 'true');
  const selected = await page.$eval('#scenario-text', (box) => box.value.slice(box.selectionStart, box.selectionEnd));
  assert.equal(selected, 'fps 10 5000');
  await page.context().close();
});

test('markup pasted into every text box, and in a link, is shown as text and never run', async () => {
  const markup = '<img src=x onerror="window.pwned=1"><script>window.pwned=2</script><b id="bold">b</b>';
  const scenario = 'duration 20\ntown ' + markup.replace(/ /g, '_') + ' 0 0 100\npath 0 0 0\n';
  const page = await openPage();
  await page.fill('#ini-text', '[TARROW]\n' + markup + '\nTrack_Weapons=' + markup + '\n');
  await page.check('#compare');
  await page.fill('#ini-text-b', markup);
  await page.fill('#scenario-text', scenario);
  await runAndWait(page);
  await page.fill('#scenario-text', markup + '\nduration 10\n'); // an error message that quotes it
  await runAndWait(page);
  assert.match(await page.textContent('#scenario-error'), /unknown keyword '<img/);
  const warnings = await page.textContent('#ini-warnings');
  assert.ok(warnings.includes('<script>') || warnings.includes('<img'), 'the warnings quote the text as it is: ' + warnings);
  const link = pageUrl + '#ini=' + encodeURIComponent(markup) + '&scenario=' + encodeURIComponent(scenario) +
    '&compare=' + encodeURIComponent(markup);
  const linked = await openPage(link);
  await linked.waitForFunction(() => document.getElementById('timeline-csv').textContent !== '');
  for (const p of [page, linked]) {
    assert.equal(await p.evaluate(() => window.pwned), undefined);
    assert.equal(await p.locator('#bold, img[src="x"], main script').count(), 0);
    assert.deepEqual(p.errors, []);
  }
  assert.equal(await linked.inputValue('#ini-text'), markup);
  await page.context().close();
  await linked.context().close();
});

test('crafted links are refused with the limit they pass, a long run can be stopped, and the page stays responsive', async () => {
  const cases = [
    ['duration 60\npath 0 0 0\nscatter object 100000 0 0 10 10\n', /Line 3: by this line the scenario has 100000 entities; the playground plays at most 20000/],
    ['duration 86000\npath 0 0 0\n', /the scenario lasts 86000 s; the playground plays at most 3600 s/],
    ['duration 60\n' + '# padding\n'.repeat(30000), /the scenario is 300012 bytes long; the playground plays at most 262144 bytes/],
    ['duration 3600\nfps 0 1000\npath 0 0 0\nscatter object 5000 0 0 10 10\n', /at most 1000 million/],
  ];
  for (const [scenario, refusal] of cases) {
    const page = await openPage(pageUrl + '#scenario=' + encodeURIComponent(scenario));
    await page.waitForFunction(() => !document.getElementById('scenario-error').hidden, null, { timeout: 10000 });
    assert.match(await page.textContent('#scenario-error'), refusal);
    assert.equal(await page.isDisabled('#run-button'), false);
    await page.context().close();
  }
  // Within the limits but long: it runs with progress, is stopped, and the page runs the next one.
  const long = 'duration 3600\npath 0 0 0\npath 3600 50000 0\nalong-path object 4000 100\n';
  const page = await openPage(pageUrl + '#scenario=' + encodeURIComponent(long));
  await page.waitForFunction(() => document.getElementById('progress').value > 0.01, null, { timeout: 20000 });
  const before = await page.evaluate(() => { const t = performance.now(); return t; });
  await page.check('#compare'); // the page answers while the worker runs
  assert.ok((await page.evaluate(() => performance.now())) - before < 3000, "the page answers within 3 s while a run goes on");
  await page.click('#stop-button');
  await page.waitForFunction(() => document.getElementById('status').textContent === 'Stopped.');
  await page.uncheck('#compare');
  await page.selectOption('#ride-choice', 'shootout');
  await runAndWait(page);
  assert.match(await page.textContent('#status'), /^Done: 90 s/);
  await page.context().close();
});

test('a shared link opens with the same texts and gives the same run', async () => {
  const page = await openPage();
  await page.selectOption('#ride-choice', 'wagon-road');
  await page.fill('#setting-Deletion_Range_Wilderness', '450');
  await page.waitForFunction(() => document.getElementById('setting-Deletion_Range_Wilderness-reads').textContent.includes('450'));
  await runAndWait(page);
  await page.click('#share-button');
  const link = await page.inputValue('#share-link');
  assert.ok(link.startsWith(pageUrl + '#ini='), link.slice(0, 200));
  const shared = await openPage(link);
  await shared.waitForFunction(() => document.getElementById('timeline-csv').textContent !== '');
  assert.equal(await shared.inputValue('#ini-text'), await page.inputValue('#ini-text'));
  assert.equal(await shared.inputValue('#ride-choice'), 'wagon-road');
  assert.ok(await shared.textContent('#timeline-csv') === await page.textContent('#timeline-csv'), 'the same CSV');
  await page.context().close();
  await shared.context().close();
});

test('the slider moves the map, by keys too; the page fits a phone\'s width', async () => {
  const page = await openPage();
  await runAndWait(page);
  const before = await page.getAttribute('#map-0', 'src');
  await page.focus('#map-time');
  await page.keyboard.press('ArrowRight');
  await page.waitForFunction(() => document.getElementById('map-time-shown').dataset.shown === '62.1');
  assert.notEqual(await page.getAttribute('#map-0', 'src'), before);
  await page.context().close();
  const phone = await openPage(pageUrl, { width: 390, height: 800 });
  await runAndWait(phone);
  assert.ok(await phone.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth + 1), 'no sideways scrolling');
  await phone.context().close();
});

// ---- pixels ----

function decodePng(buffer) {
  assert.equal(buffer.readUInt32BE(12), 0x49484452); // IHDR
  const width = buffer.readUInt32BE(16), height = buffer.readUInt32BE(20);
  const channels = { 2: 3, 6: 4 }[buffer[25]];
  assert.ok(buffer[24] === 8 && channels && buffer[28] === 0, 'an 8-bit, non-interlaced RGB(A) PNG');
  const parts = [];
  for (let at = 8; at < buffer.length;) {
    const length = buffer.readUInt32BE(at);
    if (buffer.toString('latin1', at + 4, at + 8) === 'IDAT') parts.push(buffer.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(parts));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const value = raw[y * (stride + 1) + 1 + x];
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      const paeth = () => {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      };
      const predictor = [0, a, b, (a + b) >> 1, paeth()][filter];
      pixels[y * stride + x] = (value + predictor) & 0xff;
    }
  }
  return { width, height, channels, pixels };
}

// The right part of an image, from a fraction of its width on.
function cropRight(image, from) {
  const left = Math.floor(image.width * from), width = image.width - left, stride = image.width * image.channels;
  const pixels = Buffer.alloc(width * image.height * image.channels);
  for (let y = 0; y < image.height; y++) {
    image.pixels.copy(pixels, y * width * image.channels, y * stride + left * image.channels, (y + 1) * stride);
  }
  return { width, height: image.height, channels: image.channels, pixels };
}

// How many pixels lie within a small distance of a colour.
function pixelsOf(image, hex) {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  let count = 0;
  for (let i = 0; i < image.pixels.length; i += image.channels) {
    const p = image.pixels;
    if (Math.abs(p[i] - r) + Math.abs(p[i + 1] - g) + Math.abs(p[i + 2] - b) <= 24) count++;
  }
  return count;
}

test('after a run, the chart and the map show what they must (screenshots kept)', async () => {
  const page = await openPage();
  await runAndWait(page);
  await page.waitForFunction(() => [...document.querySelectorAll('#result-0 img, #map-0')].every((image) => image.complete && image.naturalWidth > 0));
  await page.screenshot({ path: path.join(out, 'playground-run.png'), fullPage: true });
  const chart = decodePng(await page.locator('#result-0 .chart').screenshot({ path: path.join(out, 'playground-chart.png') }));
  const map = decodePng(await page.locator('#map-0').screenshot({ path: path.join(out, 'playground-map.png') }));
  // The chart: every category's held count in its colour, the wilderness range, the verdict's strip.
  const colours = { objects: '#8d6e3f', weapons: '#34495e', corpses: '#c0392b', vehicles: '#2471a3', horses: '#1e8449',
    wilderness: '#7d3c98', town: '#d35400' };
  for (const [what, colour] of Object.entries(colours)) assert.ok(pixelsOf(chart, colour) > 30, `the chart shows ${what} (${colour})`);
  // The map: the ranges around the player, and its legend on the right with a swatch for each fate.
  for (const [what, colour] of Object.entries({ town: '#d35400', wilderness: '#7d3c98', player: '#f4d03f' })) {
    assert.ok(pixelsOf(map, colour) > 20, `the map shows the ${what} (${colour})`);
  }
  const legend = cropRight(map, 0.72);
  for (const [fate, colour] of Object.entries({ held: '#1e8449', released: '#e67e22', near: '#2e86c1', 'never near': '#b3b6b7' })) {
    assert.ok(pixelsOf(legend, colour) > 10, `the map's legend shows "${fate}" (${colour})`);
  }
  await page.context().close();
});

test('no network request at all, and the count would see one', async () => {
  assert.deepEqual(requests.filter((url) => !/^(file|blob|data):/.test(url)), [], 'requests made by the pages above');
  // The same counting on a page that does fetch, from a worker too: it must see both.
  const server = http.createServer((request, response) => response.end('ok'));
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = 'http://127.0.0.1:' + server.address().port + '/';
  const counted = requests.length;
  const context = await browser.newContext();
  const control = await context.newPage();
  await countRequests(control);
  await control.goto(url);
  await control.evaluate(async (target) => {
    await fetch(target + 'page');
    const worker = new Worker(URL.createObjectURL(new Blob([`fetch('${target}worker').then(() => postMessage(1))`])));
    await new Promise((resolve) => { worker.onmessage = resolve; });
  }, url);
  const seen = requests.slice(counted);
  await context.close();
  server.close();
  assert.ok(seen.includes(url + 'page'), 'the count sees a page\'s request: ' + seen);
  assert.ok(seen.includes(url + 'worker'), 'the count sees a worker\'s request: ' + seen);
});
