// The playground page in Debian's Chromium, opened from file:// as a player opens it, driven through
// the DevTools protocol (cdp.js, nothing but Node.js). It checks the page against the native tools:
// the timeline CSV against tarrow-sim for every example ride, the downloaded KelmTarrow.ini against
// the plugin's reader on Linux and Windows' reader under Wine, the warnings against tarrow-check's;
// and that pasted text and links stay text, crafted links are refused or stopped, and the page makes
// no network request.
//
//   node page_test.js --page HTML --sim TARROW-SIM --check TARROW-CHECK
//        [--wine-check KelmTarrow-check.exe] --out DIR
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const zlib = require('node:zlib');
const { Chromium } = require('./cdp.js');

const options = {};
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const name of ['page', 'sim', 'check', 'wine-check', 'out']) if (options[name]) options[name] = path.resolve(options[name]);
const root = path.resolve(__dirname, '../../..');
const pageUrl = pathToFileURL(options.page).href;
const out = options.out;
fs.mkdirSync(out, { recursive: true });
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tarrow-playground-'));
// The plugin's settings table, as tarrow-check lists it: one "SECTION KEY DEFAULT" line each.
const settingRows = spawnSync(options.check, ['--list-settings'], { encoding: 'utf8' }).stdout.trim().split('\n');
const settingCount = settingRows.length;
const defaults = Object.fromEntries(settingRows.map((row) => [row.split(' ')[1], Number(row.split(' ')[2])]));

let browser;
const requests = []; // every request the browser was about to send, by URL, from every page and worker

test.before(async () => {
  browser = await Chromium.launch();
});
test.after(async () => {
  if (browser) await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
});

// ---- the page ----

const quoted = JSON.stringify;

// A page at the playground (or at a link to it), once its form is built.
async function openPage(url = pageUrl, viewport = { width: 1280, height: 720 }) {
  const downloads = fs.mkdtempSync(path.join(work, 'downloads-'));
  const page = await browser.newPage({ ...viewport, downloads, onRequest: (request) => requests.push(request) });
  page.downloads = downloads;
  await page.goto(url);
  // The form is built at once from the check's first answer: an input for each setting of the table.
  await page.waitFor("document.querySelectorAll('#settings-form input').length > 0");
  assert.equal(await page.evaluate("document.querySelectorAll('#settings-form input').length"), settingCount);
  return page;
}

// What a player does, as the events the page listens to.
const fill = (page, selector, value) => page.evaluate(`(() => {
  const box = document.querySelector(${quoted(selector)});
  box.focus();
  box.value = ${quoted(value)};
  box.dispatchEvent(new Event('input', { bubbles: true }));
})()`);
const check = (page, selector, on) => page.evaluate(`(() => {
  const box = document.querySelector(${quoted(selector)});
  if (box.checked !== ${on}) box.click();
})()`);
const choose = (page, selector, value) => page.evaluate(`(() => {
  const list = document.querySelector(${quoted(selector)});
  list.value = ${quoted(value)};
  list.dispatchEvent(new Event('change', { bubbles: true }));
})()`);
const click = (page, selector) => page.evaluate(`document.querySelector(${quoted(selector)}).click()`);
const text = (page, selector) => page.evaluate(`document.querySelector(${quoted(selector)}).textContent`);
const valueOf = (page, selector) => page.evaluate(`document.querySelector(${quoted(selector)}).value`);
const attribute = (page, selector, name) => page.evaluate(`document.querySelector(${quoted(selector)}).getAttribute(${quoted(name)})`);

const ranOrRefused = "document.getElementById('timeline-csv').textContent !== '' || !document.getElementById('scenario-error').hidden";

async function runAndWait(page) {
  await page.evaluate("document.getElementById('timeline-csv').textContent = ''");
  await click(page, '#run-button');
  await page.waitFor(ranOrRefused, 60000);
}

function native(program, args, cwd) {
  const result = spawnSync(program, args, { cwd, encoding: 'utf8' });
  return { status: result.status, stdout: result.stdout, stderr: result.stderr };
}

test('the page opened from file:// runs the ride it shows', async () => {
  const page = await openPage();
  assert.match(await page.evaluate('location.href'), /^file:\/\//);
  await runAndWait(page);
  assert.match(await text(page, '#status'), /^Done: 120 s of game time/);
  assert.ok((await page.evaluate("document.querySelectorAll('#result-0 .figures li').length")) >= 4);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the timeline CSV equals tarrow-sim\'s for every example ride and settings file', async () => {
  const page = await openPage();
  const rides = await page.evaluate("JSON.parse(document.getElementById('page-data').textContent).rides");
  const scenarios = fs.readdirSync(path.join(root, 'scenarios')).filter((f) => f.endsWith('.scn'));
  const ownRides = fs.readdirSync(path.join(root, 'tools/playground/rides')).filter((f) => f.endsWith('.scn'));
  assert.equal(rides.length, scenarios.length + ownRides.length, 'the page offers every example ride');
  const settingsFiles = [path.join(root, 'dist/KelmTarrow.ini'), path.join(root, 'scenarios/governor-off.ini')];
  for (const ride of rides) {
    const file = path.join(work, ride.name + '.scn');
    fs.writeFileSync(file, ride.text);
    for (const ini of settingsFiles) {
      const outDir = path.join(work, 'sim-' + path.basename(ini));
      const result = native(options.sim, ['--no-progress', '--ini', ini, '--out', outDir, file]);
      assert.equal(result.status, 0, result.stderr);
      await choose(page, '#ride-choice', ride.name);
      await fill(page, '#ini-text', fs.readFileSync(ini, 'utf8'));
      await runAndWait(page);
      const csv = await text(page, '#timeline-csv');
      const expected = fs.readFileSync(path.join(outDir, ride.name + '-timeline.csv'), 'utf8');
      assert.ok(csv === expected, `${ride.name} with ${path.basename(ini)}: the page's CSV differs from tarrow-sim's`);
    }
  }
  await page.close();
});

// The values of a settings table as KelmTarrow-check prints it: key -> value.
function checkTable(output) {
  const values = {};
  for (const line of output.split(/\r?\n/)) {
    const match = /^\s+(?:\[[A-Z]+\]\s+)?([A-Z][A-Za-z_]+)\s+(-?\d+)\b/.exec(line);
    if (match) values[match[1]] = Number(match[2]);
  }
  return values;
}

test('KelmTarrow.ini set in the form and downloaded reads back as shown, on Linux and under Wine', async () => {
  const page = await openPage();
  await check(page, '#setting-Track_Weapons', false);
  await fill(page, '#setting-Add_To_Tracking_Range', '45');
  await fill(page, '#setting-Deletion_Range_In_Town', '350');
  await fill(page, '#setting-Lowest_Acceptable_FPS', '25');
  await check(page, '#setting-Should_Use_Lowest_Acceptable_FPS', false);
  await page.evaluate('document.activeElement.blur()');
  await page.waitFor("document.getElementById('setting-Lowest_Acceptable_FPS-reads').textContent.includes(': 25.') && " +
    "document.getElementById('setting-Should_Use_Lowest_Acceptable_FPS-reads').textContent.includes(': 0.')");
  const shown = await page.evaluate(`Object.fromEntries([...document.querySelectorAll('#settings-form input')].map((input) =>
      [input.id.replace('setting-', ''), input.type === 'checkbox' ? (input.checked ? 1 : 0) : Number(input.value)]))`);
  const download = await page.download("document.getElementById('download-ini').click()", page.downloads);
  assert.equal(download.suggestedFilename, 'KelmTarrow.ini');
  const folder = path.join(work, 'game');
  fs.mkdirSync(folder, { recursive: true });
  const file = path.join(folder, 'KelmTarrow.ini');
  fs.copyFileSync(download.path, file);
  const bytes = fs.readFileSync(file, 'latin1');
  assert.equal(bytes.split('\n').length, bytes.split('\r\n').length, 'every line ends in CRLF');
  assert.deepEqual(shown, { ...defaults, Track_Weapons: 0, Add_To_Tracking_Range: 45, Deletion_Range_In_Town: 350,
    Should_Use_Lowest_Acceptable_FPS: 0, Lowest_Acceptable_FPS: 25 });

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
    assert.ok(wine.status === 0 || wine.status === 1, wine.stdout + wine.stderr); // 1: warnings about the folder
    assert.deepEqual(checkTable(wine.stdout), shown);
  }
  await page.close();
});

// tarrow-check's warnings, each paragraph joined into one line.
function checkWarnings(output) {
  const warnings = [];
  for (const line of output.split('\n')) {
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
  const file = path.join(folder, 'KelmTarrow.ini');
  fs.writeFileSync(file, ini);
  // What the check says about the file's text, one line each: tarrow-sim's warnings about a settings file.
  const loaded = native(options.sim, ['--print-settings', file]);
  assert.equal(loaded.status, 0, loaded.stderr);
  const prefix = 'tarrow-sim: ' + file + ': Warning: ';
  const expected = loaded.stderr.split('\n').filter((line) => line.startsWith(prefix)).map((line) => line.slice(prefix.length));
  assert.ok(expected.length >= 5, 'the check finds the mistakes: ' + loaded.stderr);
  // tarrow-check says the same, in the same words, and more only about the folder the file is in.
  const result = native(options.check, [file]);
  assert.equal(result.status, 1, result.stdout + result.stderr);
  const printed = checkWarnings(result.stdout);
  for (const warning of expected) assert.ok(printed.includes(warning), 'tarrow-check says: ' + warning + '\n' + result.stdout);

  const page = await openPage();
  await fill(page, '#ini-text', ini);
  await page.waitFor("document.getElementById('setting-Add_To_Tracking_Range').value === '3'");
  const warnings = await page.evaluate("[...document.querySelectorAll('#ini-warnings li')].map((item) => item.textContent)");
  assert.deepEqual(warnings, expected);
  assert.match(await page.evaluate("document.getElementById('setting-Add_To_Tracking_Range').parentElement.className"), /differs/);
  assert.equal(await text(page, '#setting-Add_To_Tracking_Range-reads'), 'Line 6 says "3OO", which Tarrow reads as 3.');
  assert.equal(await page.evaluate("document.getElementById('setting-Track_Weapons').checked"), false);
  await page.close();
});

test('a scenario with an error gives tarrow-sim\'s message at its line', async () => {
  const scenario = 'duration 60\npath 0 0 0\npath 30 100 0\nfps 10 5000\n';
  const file = path.join(work, 'broken.scn');
  fs.writeFileSync(file, scenario);
  const result = native(options.sim, ['--no-progress', '--out', work, file]);
  assert.equal(result.status, 1);
  const message = result.stderr.trim().replace('tarrow-sim: ' + file + ':4: ', '');
  const page = await openPage();
  await fill(page, '#scenario-text', scenario);
  await runAndWait(page);
  assert.equal(await text(page, '#scenario-error'), 'Line 4: ' + message);
  assert.equal(await attribute(page, '#scenario-text', 'aria-invalid'), 'true');
  const selected = await page.evaluate("(() => { const box = document.getElementById('scenario-text'); return box.value.slice(box.selectionStart, box.selectionEnd); })()");
  assert.equal(selected, 'fps 10 5000');
  await page.close();
});

test('markup pasted into every text box, and in a link, is shown as text and never run', async () => {
  const markup = '<img src=x onerror="window.pwned=1"><script>window.pwned=2</script><b id="bold">b</b>';
  const scenario = 'duration 20\ntown ' + markup.replace(/ /g, '_') + ' 0 0 100\npath 0 0 0\n';
  const page = await openPage();
  await fill(page, '#ini-text', '[TARROW]\n' + markup + '\nTrack_Weapons=' + markup + '\n');
  await check(page, '#compare', true);
  await fill(page, '#ini-text-b', markup);
  await fill(page, '#scenario-text', scenario);
  await runAndWait(page);
  await fill(page, '#scenario-text', markup + '\nduration 10\n'); // an error message that quotes it
  await runAndWait(page);
  assert.match(await text(page, '#scenario-error'), /unknown keyword '<img/);
  await page.waitFor("document.getElementById('ini-warnings').textContent.includes('<img src (line 2)')");
  const link = pageUrl + '#ini=' + encodeURIComponent(markup) + '&scenario=' + encodeURIComponent(scenario) +
    '&compare=' + encodeURIComponent(markup);
  const linked = await openPage(link);
  await linked.waitFor("document.getElementById('timeline-csv').textContent !== ''");
  for (const p of [page, linked]) {
    assert.equal(await p.evaluate('window.pwned'), undefined);
    assert.equal(await p.evaluate("document.querySelectorAll('#bold, img[src=\"x\"], main script').length"), 0);
    assert.deepEqual(p.errors, []);
  }
  assert.equal(await valueOf(linked, '#ini-text'), markup);
  await page.close();
  await linked.close();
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
    await page.waitFor("!document.getElementById('scenario-error').hidden", 10000);
    assert.match(await text(page, '#scenario-error'), refusal);
    assert.equal(await page.evaluate("document.getElementById('run-button').disabled"), false);
    await page.close();
  }
  // Within the limits but long: it runs with progress, is stopped, and the page runs the next one.
  const long = 'duration 3600\npath 0 0 0\npath 3600 50000 0\nalong-path object 4000 100\n';
  const page = await openPage(pageUrl + '#scenario=' + encodeURIComponent(long));
  await page.waitFor("document.getElementById('progress').value > 0.01", 20000);
  const before = Date.now();
  await check(page, '#compare', true); // the page answers while the worker runs
  assert.equal(await page.evaluate("document.getElementById('compare-box').hidden"), false);
  assert.ok(Date.now() - before < 3000, 'the page answers within 3 s while a run goes on');
  assert.equal(await page.evaluate("document.getElementById('timeline-csv').textContent"), '', 'the long run is still going');
  await click(page, '#stop-button');
  await page.waitFor("document.getElementById('status').textContent === 'Stopped.'");
  await check(page, '#compare', false);
  await choose(page, '#ride-choice', 'shootout');
  await runAndWait(page);
  assert.match(await text(page, '#status'), /^Done: 90 s/);
  await page.close();
});

test('a shared link opens with the same texts and gives the same run', async () => {
  const page = await openPage();
  await choose(page, '#ride-choice', 'wagon-road');
  await fill(page, '#setting-Deletion_Range_Wilderness', '450');
  await page.evaluate('document.activeElement.blur()');
  await page.waitFor("document.getElementById('setting-Deletion_Range_Wilderness-reads').textContent.includes('450')");
  await runAndWait(page);
  await click(page, '#share-button');
  const link = await valueOf(page, '#share-link');
  assert.ok(link.startsWith(pageUrl + '#ini='), link.slice(0, 200));
  const shared = await openPage(link);
  await shared.waitFor("document.getElementById('timeline-csv').textContent !== ''");
  assert.equal(await valueOf(shared, '#ini-text'), await valueOf(page, '#ini-text'));
  assert.equal(await valueOf(shared, '#ride-choice'), 'wagon-road');
  assert.ok(await text(shared, '#timeline-csv') === await text(page, '#timeline-csv'), 'the same CSV');
  await page.close();
  await shared.close();
});

test('the slider moves the map, by keys too; the page fits a phone\'s width', async () => {
  const page = await openPage();
  await runAndWait(page);
  await page.waitFor("document.getElementById('map-0').src !== ''");
  const before = await attribute(page, '#map-0', 'src');
  await page.evaluate("document.getElementById('map-time').focus()");
  await page.press('ArrowRight', 'ArrowRight', 39);
  await page.waitFor("document.getElementById('map-time-shown').dataset.shown === '62.1'");
  assert.notEqual(await attribute(page, '#map-0', 'src'), before);
  await page.close();
  const phone = await openPage(pageUrl, { width: 390, height: 800 });
  await runAndWait(phone);
  assert.ok(await phone.evaluate('document.documentElement.scrollWidth <= window.innerWidth + 1'), 'no sideways scrolling');
  await phone.close();
});

// ---- what a player meets ----

// The chart the page shows for a slot at the slider's moment, asked of the page's own engine (its
// Content-Security-Policy lets no script fetch the picture's blob: URL).
const chartOf = (page, slot) => page.evaluate(`runner.ask({ kind: 'moment', slot: ${slot}, time: Number(document.getElementById('map-time').value) }).then((m) => m.chart)`);

test('a damaged link says what it could not read and runs nothing', async () => {
  for (const [hash, part] of [['#ini=%5BRANGE%5D%0D%0AAdd%3D6&scenario=duration%205%0A', null],
    ['#ini=%5BRANGE%5D%E0%A4&scenario=duration%205%0A', 'your settings (ini=)'],
    ['#ini=%5BRANGE%5D&scenario=duration%205%0A%2', 'the ride (scenario=)']]) {
    const page = await openPage(pageUrl + hash);
    if (part === null) { // a whole link runs: the control case
      await page.waitFor("document.getElementById('timeline-csv').textContent !== ''", 60000);
      assert.equal(await page.evaluate("document.getElementById('link-error').hidden"), true);
    } else {
      await page.waitFor("!document.getElementById('link-error').hidden");
      const said = await text(page, '#link-error');
      assert.ok(said.includes(part) && said.includes('Nothing was run'), said);
      await new Promise((resolve) => setTimeout(resolve, 500));
      assert.equal(await text(page, '#status'), '', 'nothing ran');
      assert.equal(await valueOf(page, '#ride-choice'), 'town-and-trail', 'the page shows what it showed before');
      if (part.startsWith('the ride')) fs.writeFileSync(path.join(out, 'playground-damaged-link.png'), await page.screenshot('header'));
    }
    await page.close();
  }
});

test('the CSV is named after the ride that was run, and the player\'s own ride text is kept', async () => {
  const page = await openPage();
  await choose(page, '#ride-choice', 'wagon-road');
  await runAndWait(page);
  await choose(page, '#ride-choice', 'horse-herd');
  const download = await page.download("document.getElementById('download-csv').click()", page.downloads);
  assert.equal(download.suggestedFilename, 'wagon-road-timeline.csv');
  assert.equal(fs.readFileSync(download.path, 'utf8'), await text(page, '#timeline-csv'));

  // Typed text survives choosing an example (as an arrow key on the list does), and comes back.
  const own = 'title my own ride\nduration 5\npath 0 0 0\npath 5 40 0\nentity wagon 20 5\n';
  await fill(page, '#scenario-text', own);
  assert.equal(await valueOf(page, '#ride-choice'), '');
  await choose(page, '#ride-choice', 'demo');
  assert.notEqual(await valueOf(page, '#scenario-text'), own);
  assert.match(await page.evaluate("document.querySelector('#ride-choice option[value=\"\"]').textContent"), /kept, 5 lines/);
  await choose(page, '#ride-choice', '');
  assert.equal(await valueOf(page, '#scenario-text'), own);
  // Its title names the results; the run leads to them, and the focus stays off the page's body.
  await runAndWait(page);
  assert.equal(await text(page, '#results-title'), 'Results: my own ride');
  assert.equal(await page.evaluate('document.activeElement.id'), 'results-title');
  assert.ok(await page.evaluate("Math.abs(document.getElementById('results-title').getBoundingClientRect().top) < 80"), 'scrolled to the results');
  await page.close();
});

test('a field shows what the file holds, and the downloaded header says which values are not the defaults', async () => {
  const page = await openPage();
  const lineOf = (key) => page.evaluate(`document.getElementById('ini-text').value.split('\\n').find((line) => line.startsWith(${quoted(key + '=')}))`);
  const settled = (key, reads) => page.waitFor(`document.getElementById('setting-${key}-reads').textContent.includes(${quoted(reads)})`);
  await fill(page, '#setting-Add_To_Tracking_Range', '75.5');
  await page.evaluate('document.activeElement.blur()');
  await settled('Add_To_Tracking_Range', 'reads as 75');
  assert.equal((await lineOf('Add_To_Tracking_Range')).trim(), 'Add_To_Tracking_Range=75.5');
  assert.equal(await valueOf(page, '#setting-Add_To_Tracking_Range'), '75.5');
  await fill(page, '#setting-Add_To_Tracking_Range', '');
  await page.evaluate('document.activeElement.blur()');
  await settled('Add_To_Tracking_Range', 'has no value');
  assert.equal((await lineOf('Add_To_Tracking_Range')).trim(), 'Add_To_Tracking_Range=');
  assert.equal(await valueOf(page, '#setting-Add_To_Tracking_Range'), '');
  // A note after a value: red only where the check warns.
  const noted = (await valueOf(page, '#ini-text')).replace(/^Add_To_Tracking_Range=.*$/m, 'Add_To_Tracking_Range=45 ; my note');
  await fill(page, '#ini-text', noted);
  await page.evaluate('document.activeElement.blur()');
  await settled('Add_To_Tracking_Range', '45');
  const warned = await page.evaluate("[...document.querySelectorAll('#ini-warnings li:not(.fine)')].some((li) => li.textContent.includes('Add_To_Tracking_Range'))");
  assert.equal(await page.evaluate("document.getElementById('setting-Add_To_Tracking_Range').closest('.setting').classList.contains('differs')"), warned);
  const download = await page.download("document.getElementById('download-ini').click()", page.downloads);
  const header = fs.readFileSync(download.path, 'latin1').split('\r\n').find((line) => line.startsWith('; The values below'));
  assert.equal(header, '; The values below are the defaults, but for Add_To_Tracking_Range (default 60).');
  await page.close();
});

test('a KelmTarrow.ini opened by the picker or dropped on the text is read in the page', async () => {
  const page = await openPage();
  const file = path.join(work, 'picked', 'KelmTarrow.ini');
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, '[RANGE]\r\nDeletion_Range_Wilderness=777\r\n');
  const { root: documentNode } = await page.send('DOM.getDocument');
  const { nodeId } = await page.send('DOM.querySelector', { nodeId: documentNode.nodeId, selector: '#ini-file' });
  await page.send('DOM.setFileInputFiles', { nodeId, files: [file] });
  await page.waitFor("document.getElementById('setting-Deletion_Range_Wilderness').value === '777'");
  assert.equal((await valueOf(page, '#ini-text')).replace(/\r/g, ''), '[RANGE]\nDeletion_Range_Wilderness=777\n');
  await page.evaluate(`(() => {
    const files = new DataTransfer();
    files.items.add(new File(['[RANGE]\\r\\nDeletion_Range_In_Town=222\\r\\n'], 'KelmTarrow.ini'));
    const box = document.getElementById('ini-text');
    box.dispatchEvent(new DragEvent('dragover', { dataTransfer: files, bubbles: true, cancelable: true }));
    box.dispatchEvent(new DragEvent('drop', { dataTransfer: files, bubbles: true, cancelable: true }));
  })()`);
  await page.waitFor("document.getElementById('setting-Deletion_Range_In_Town').value === '222'");
  assert.match(await text(page, '#ini-file-name'), /Opened KelmTarrow\.ini/);
  await page.close();
});

// ---- the record of a game ----

const gameRecord = path.join(root, 'tools/playground/tests/game-record.log');
const replayed = "document.getElementById('timeline-csv').textContent !== '' || /^Not replayed/.test(document.getElementById('status').textContent)";

async function openRecord(page, file) {
  await page.evaluate("document.getElementById('timeline-csv').textContent = ''; document.getElementById('status').textContent = ''");
  const { root: documentNode } = await page.send('DOM.getDocument');
  const { nodeId } = await page.send('DOM.querySelector', { nodeId: documentNode.nodeId, selector: '#record-file' });
  await page.send('DOM.setFileInputFiles', { nodeId, files: [file] });
  await page.waitFor(replayed, 60000);
}

async function dropRecord(page, name, content) {
  await page.evaluate("document.getElementById('timeline-csv').textContent = ''; document.getElementById('status').textContent = ''");
  await page.evaluate(`(() => {
    const files = new DataTransfer();
    files.items.add(new File([${quoted(content)}], ${quoted(name)}));
    const zone = document.getElementById('record');
    zone.dispatchEvent(new DragEvent('dragover', { dataTransfer: files, bubbles: true, cancelable: true }));
    zone.dispatchEvent(new DragEvent('drop', { dataTransfer: files, bubbles: true, cancelable: true }));
  })()`);
  await page.waitFor(replayed, 60000);
}

function simReplay(recordFile, ini) {
  const outDir = fs.mkdtempSync(path.join(work, 'replay-'));
  const result = native(options.sim, ['--record', recordFile, '--ini', ini, '--out', outDir]);
  assert.equal(result.status, 0, result.stderr);
  return fs.readFileSync(path.join(outDir, path.basename(recordFile).replace(/\.[^.]*$/, '') + '-replay.csv'), 'utf8');
}

test('a record opened by the picker is shown and replayed with the form\'s settings as tarrow-sim --record replays it', async () => {
  const page = await openPage();
  const shipped = fs.readFileSync(path.join(root, 'dist/KelmTarrow.ini'), 'utf8');
  const lower = path.join(work, 'lower.ini');
  fs.writeFileSync(lower, shipped.replace(/^Lowest_Acceptable_FPS=30/m, 'Lowest_Acceptable_FPS=25'));
  assert.notEqual(fs.readFileSync(lower, 'utf8'), shipped);
  for (const ini of [path.join(root, 'dist/KelmTarrow.ini'), lower, path.join(root, 'scenarios/governor-off.ini')]) {
    await fill(page, '#ini-text', fs.readFileSync(ini, 'utf8'));
    if (await page.evaluate("document.getElementById('replay-button').disabled")) await openRecord(page, gameRecord);
    else {
      await page.evaluate("document.getElementById('timeline-csv').textContent = ''");
      await click(page, '#replay-button');
      await page.waitFor(replayed, 60000);
    }
    const csv = await text(page, '#timeline-csv');
    assert.ok(csv === simReplay(gameRecord, ini), `with ${path.basename(ini)}: the page's replay CSV differs from tarrow-sim --record's`);
  }
  // The same file through the picker once more, now with the 25 of the form.
  await fill(page, '#ini-text', fs.readFileSync(lower, 'utf8'));
  await openRecord(page, gameRecord);
  assert.equal(await text(page, '#timeline-csv'), simReplay(gameRecord, lower));
  const figures = await page.evaluate("[...document.querySelectorAll('#result-0 .figures li')].map((li) => li.textContent)");
  assert.ok(figures.includes('Replayed with Lowest_Acceptable_FPS=25: new things could be kept 83% of the time outside loading.'), figures.join('\n'));
  assert.ok(figures.includes('corpses: 14 kept, 7 handed back.'), figures.join('\n'));
  assert.deepEqual(await page.evaluate("[...document.querySelectorAll('#record-notes li')].length"), 0, 'a healthy record has no note');
  assert.equal(await page.evaluate("document.getElementById('maps').hidden && document.getElementById('share-button').hidden"), true);
  const download = await page.download("document.getElementById('download-csv').click()", page.downloads);
  assert.equal(download.suggestedFilename, 'game-record-replay.csv');
  assert.equal(fs.readFileSync(download.path, 'utf8'), simReplay(gameRecord, lower));
  fs.writeFileSync(path.join(out, 'playground-record.png'), await page.screenshot('#results'));
  // A ride run after it has its map and its link again.
  await runAndWait(page);
  assert.equal(await page.evaluate("document.getElementById('maps').hidden || document.getElementById('share-button').hidden"), false);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a record dropped on the page is replayed; what a damaged one lacks is said in a line each', async () => {
  const page = await openPage();
  const good = fs.readFileSync(gameRecord, 'utf8');
  const lines = good.split('\n');
  const cases = [
    ['cut short', good.slice(0, -20), [/ends in the middle of a line: .* Everything above that line is complete\./]],
    ['garbled', lines.slice(0, 6).join('\n') + '\nminute=x fps=\u0001\u0002 garbage\n' + lines.slice(6).join('\n'), [/1 line of the record could not be read \(the first is line 7\)/]],
    ['newer format', good.replace('tarrow-record 1', 'tarrow-record 9'), [/format 9, newer than this page knows \(1\): it shows what it can read\. A newer Tarrow-playground\.html reads it all\./]],
    ['capped', good + 'capped: the record stops here, at 1 MiB\n', [/limit of 1 MiB/]],
    // The second copy's own first lines are no lines of the first copy's record.
    ['another copy', good + lines.slice(0, 5).join('\n') + '\n', [/Another copy of Tarrow .* \(see "When Tarrow seems not to load"\)/, /3 lines of the record could not be read \(the first is line 12\)/]],
    ['empty', '', [/The file is empty/]],
    ['no record', 'hello\nworld\n', [/not a record of Tarrow's/]],
  ];
  const ini = path.join(root, 'dist/KelmTarrow.ini');
  for (const [name, content, expected] of cases) {
    const file = path.join(work, name.replace(/ /g, '-') + '.log');
    fs.writeFileSync(file, content);
    await dropRecord(page, path.basename(file), content);
    const notes = await page.evaluate("[...document.querySelectorAll('#record-notes li')].map((li) => li.textContent)");
    assert.equal(notes.length, expected.length, `${name}: ${notes.join(' | ')}`);
    expected.forEach((pattern, i) => assert.match(notes[i], pattern, name));
    const csv = await text(page, '#timeline-csv');
    if (name === 'empty' || name === 'no record') {
      assert.match(await text(page, '#status'), /^Not replayed/, name);
      assert.equal(csv, '', name);
    } else {
      assert.ok(csv === simReplay(file, ini), `${name}: the page's replay CSV differs from tarrow-sim --record's`);
    }
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('Compare replays the record with both settings', async () => {
  const page = await openPage();
  await check(page, '#compare', true);
  // Settings B with a wider wilderness range: its chart would need another scale of its own.
  const iniB = path.join(work, 'wide-off.ini');
  fs.writeFileSync(iniB, fs.readFileSync(path.join(root, 'scenarios/governor-off.ini'), 'utf8') + '\n[RANGE]\nDeletion_Range_Wilderness=1500\n');
  await fill(page, '#ini-text-b', fs.readFileSync(iniB, 'utf8'));
  await openRecord(page, gameRecord);
  assert.match(await text(page, '#difference'), /^72% of the time outside loading new things could be kept with your settings against all with settings B\.$/);
  assert.equal(await page.evaluate("document.getElementById('result-1').hidden"), false);
  const ticks = (svg) => [...svg.matchAll(/text-anchor="end" fill="#555">([-0-9.]+)</g)].map((m) => m[1]).join(' ');
  const [chartA, chartB] = await page.evaluate('lastRun.charts');
  assert.ok(ticks(chartA).length > 0);
  assert.equal(ticks(chartA), ticks(chartB), 'the same scales');
  const download = await page.download("document.getElementById('download-csv').click()", page.downloads);
  assert.equal(download.suggestedFilename, 'game-record-compared-replay.csv');
  const rows = fs.readFileSync(download.path, 'utf8').trim().split('\n');
  assert.equal(rows[0], 'settings,time,fps,loading,keeping,town,wild');
  const yours = simReplay(gameRecord, path.join(root, 'dist/KelmTarrow.ini')).trim().split('\n').slice(1);
  const b = simReplay(gameRecord, iniB).trim().split('\n').slice(1);
  assert.ok(b.some((row) => row.endsWith(',1500')), 'B replays its own wilderness range');
  assert.deepEqual(rows.slice(1), [...yours.map((r) => 'yours,' + r), ...b.map((r) => 'B,' + r)]);
  fs.writeFileSync(path.join(out, 'playground-record-compare.png'), await page.screenshot('#results'));
  await page.close();
});

test('Compare shows both runs on the same scales, the difference in words, and both in the CSV', async () => {
  const page = await openPage();
  await choose(page, '#ride-choice', 'shootout');
  await check(page, '#compare', true);
  await runAndWait(page);
  await page.waitFor("document.getElementById('map-time-shown').dataset.shown !== ''", 60000);
  const ticks = (svg) => [...svg.matchAll(/text-anchor="end" fill="#555">([-0-9.]+)</g)].map((m) => m[1]).join(' ');
  const a = await chartOf(page, 0), b = await chartOf(page, 1);
  assert.ok(ticks(a).length > 0);
  assert.equal(ticks(a), ticks(b), 'the same scales');
  const [boxA, boxB] = await page.evaluate("[...document.querySelectorAll('#runs img.chart')].map((image) => { const r = image.getBoundingClientRect(); return [r.left, r.top, r.width]; })");
  assert.equal(boxA[0], boxB[0], 'one above the other');
  assert.ok(boxB[1] > boxA[1] + 200 && boxA[2] > 1000, 'full width, one above the other');
  const difference = await text(page, '#difference');
  assert.match(difference, /corpses kept at some time: 4 with your settings against 14 with settings B/i);
  const download = await page.download("document.getElementById('download-csv').click()", page.downloads);
  assert.equal(download.suggestedFilename, 'shootout-compared-timeline.csv');
  const rows = fs.readFileSync(download.path, 'utf8').trim().split('\n');
  assert.match(rows[0], /^settings,time_s,/);
  assert.equal(rows.filter((row) => row.startsWith('yours,')).length, rows.filter((row) => row.startsWith('B,')).length);
  fs.writeFileSync(path.join(out, 'playground-compare.png'), await page.screenshot('#results'));
  await page.close();
});

test('at a phone\'s width the pictures\' text is as large as the page\'s and the controls are 44 px', async () => {
  const phone = await openPage(pageUrl, { width: 390, height: 844 });
  await runAndWait(phone);
  await phone.waitFor("[...document.querySelectorAll('#result-0 img, #map-0')].every((image) => image.complete && image.naturalWidth > 0 && image.style.width !== '')");
  // The smallest text of a picture is 10 units of its own; drawn at the picture's scale on the page.
  const sizes = await phone.evaluate(`[...document.querySelectorAll('#result-0 img.chart, #map-0')].map((image) =>
    10 * image.getBoundingClientRect().width / image.naturalWidth)`);
  const body = await phone.evaluate('parseFloat(getComputedStyle(document.body).fontSize)');
  for (const size of sizes) assert.ok(size >= body - 0.01, `the pictures' smallest text is ${size} px against the body's ${body}`);
  assert.ok(await phone.evaluate('document.documentElement.scrollWidth <= window.innerWidth + 1'), 'the page itself does not scroll sideways');
  const small = await phone.evaluate(`[...document.querySelectorAll('button, input[type=checkbox], input[type=number], input[type=range], select')]
    .filter((control) => control.offsetParent !== null)
    .filter((control) => { const r = control.getBoundingClientRect(); return r.height < 44 || (control.type === 'checkbox' && r.width < 44); })
    .map((control) => control.id || control.type)`);
  assert.deepEqual(small, [], 'controls below 44 px');
  fs.writeFileSync(path.join(out, 'playground-phone.png'), await phone.screenshot());
  await phone.close();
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
  await page.waitFor("[...document.querySelectorAll('#result-0 img, #map-0')].every((image) => image.complete && image.naturalWidth > 0)");
  assert.equal(await page.evaluate("[...document.images].filter((image) => image.offsetParent !== null && " +
    "!(image.complete && image.naturalWidth > 0)).map((image) => image.alt).join()"), '', 'no empty picture shows');
  fs.writeFileSync(path.join(out, 'playground-run.png'), await page.screenshot());
  const chartPng = await page.screenshot('#result-0 .chart');
  const mapPng = await page.screenshot('#map-0');
  fs.writeFileSync(path.join(out, 'playground-chart.png'), chartPng);
  fs.writeFileSync(path.join(out, 'playground-map.png'), mapPng);
  const chart = decodePng(chartPng), map = decodePng(mapPng);
  // The chart: every category's held count in its colour, both ranges.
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
  await page.close();
});

test('no network request at all, and the count would see one', async () => {
  assert.ok(requests.includes(pageUrl), 'the count saw the pages above load the playground');
  assert.deepEqual(requests.filter((url) => !/^(file|blob|data):/.test(url)), [], 'requests made by the pages above');
  // The same counting on a page that does fetch, from a worker too: it must see both.
  const server = http.createServer((request, response) => response.end('ok'));
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = 'http://127.0.0.1:' + server.address().port + '/';
  const counted = requests.length;
  const control = await browser.newPage({ onRequest: (request) => requests.push(request) });
  await control.goto(url);
  await control.evaluate(`(async () => {
    await fetch(${quoted(url + 'page')});
    const worker = new Worker(URL.createObjectURL(new Blob([${quoted("fetch('" + url + "worker').then(() => postMessage(1))")}])));
    await new Promise((resolve) => { worker.onmessage = resolve; });
  })()`);
  const seen = requests.slice(counted);
  await control.close();
  server.close();
  assert.ok(seen.includes(url + 'page'), 'the count sees a page\'s request: ' + seen);
  assert.ok(seen.includes(url + 'worker'), 'the count sees a worker\'s request: ' + seen);
});
