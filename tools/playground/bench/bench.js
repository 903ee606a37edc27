// The playground's speed against native tarrow-sim on the same ride, side by side in one run: the
// page in Debian's Chromium from file://, the run timed from the Run button to its results as the
// page reports it, and tarrow-sim timed around the whole command; the median of RUNS each.
//
//   node bench.js --page HTML --sim TARROW-SIM [--ride SCN] [--runs N]
'use strict';

const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { Chromium } = require('../tests/cdp.js');

const options = { ride: path.join(__dirname, 'ten-minute-ride.scn'), runs: '5' };
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const runs = Number(options.runs);
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

(async () => {
  const ride = fs.readFileSync(options.ride, 'utf8');
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'tarrow-bench-'));
  const browser = await Chromium.launch();
  const page = await browser.newPage();
  await page.goto(pathToFileURL(path.resolve(options.page)).href);
  await page.waitFor("document.querySelectorAll('#settings-form input').length > 0");
  await page.evaluate(`(() => {
    const box = document.getElementById('scenario-text');
    box.value = ${JSON.stringify(ride)};
    box.dispatchEvent(new Event('input', { bubbles: true }));
  })()`);
  const pageTimes = [], nativeTimes = [];
  for (let i = 0; i < runs; i++) {
    // One of each, in turn, so that both see the same machine.
    const seconds = await page.evaluate(`(async () => {
      document.getElementById('timeline-csv').textContent = '';
      const started = performance.now();
      document.getElementById('run-button').click();
      while (document.getElementById('timeline-csv').textContent === '') await new Promise((r) => setTimeout(r, 5));
      return (performance.now() - started) / 1000;
    })()`);
    pageTimes.push(seconds);
    const started = process.hrtime.bigint();
    const result = spawnSync(options.sim, ['--no-progress', '--out', out, options.ride], { encoding: 'utf8' });
    if (result.status !== 0) throw new Error('tarrow-sim failed: ' + result.stderr);
    nativeTimes.push(Number(process.hrtime.bigint() - started) / 1e9);
  }
  await browser.close();
  fs.rmSync(out, { recursive: true, force: true });
  const pageSeconds = median(pageTimes), nativeSeconds = median(nativeTimes);
  const bytes = fs.statSync(options.page).size;
  console.log(`playground: ${path.basename(options.ride)}, median of ${runs}: the page ${pageSeconds.toFixed(2)} s, ` +
    `tarrow-sim ${nativeSeconds.toFixed(2)} s, ratio ${(pageSeconds / nativeSeconds).toFixed(2)}; ` +
    `the page is ${bytes} bytes (${(bytes / 1048576).toFixed(2)} MiB)`);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
