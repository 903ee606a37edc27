// A smoke test of the playground page in Debian's Firefox ESR, headless, driven through Firefox's own
// remote protocol (Marionette) with nothing but Node.js: the page opened from file:// with a link
// that names a ride runs it in its worker, and the timeline CSV equals tarrow-sim's. Every request
// Firefox would send goes to a closed port on this machine. A screenshot is kept.
//
//   node firefox_smoke.js --page HTML --sim TARROW-SIM --out DIR [--firefox PATH]
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');

const options = { firefox: '/usr/bin/firefox-esr' };
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const name of ['page', 'sim', 'out']) options[name] = path.resolve(options[name]);
const root = path.resolve(__dirname, '../../..');

// Preferences of a profile that stays on this machine: every proxy a closed local port, no DNS,
// nothing that phones home, and Marionette on a port of the system's choosing.
const preferences = {
  'marionette.port': 0,
  'network.proxy.type': 1,
  'network.proxy.http': '127.0.0.1', 'network.proxy.http_port': 9,
  'network.proxy.ssl': '127.0.0.1', 'network.proxy.ssl_port': 9,
  'network.proxy.socks': '127.0.0.1', 'network.proxy.socks_port': 9,
  'network.proxy.socks_remote_dns': true,
  'network.proxy.no_proxies_on': '',
  'network.dns.disabled': true,
  'network.trr.mode': 5,
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'app.update.disabledForTesting': true,
  'app.normandy.enabled': false,
  'browser.safebrowsing.malware.enabled': false,
  'browser.safebrowsing.phishing.enabled': false,
  'browser.safebrowsing.downloads.enabled': false,
  'browser.shell.checkDefaultBrowser': false,
  'browser.startup.homepage_override.mstone': 'ignore',
  'browser.startup.page': 0,
  'datareporting.policy.dataSubmissionEnabled': false,
  'datareporting.healthreport.uploadEnabled': false,
  'toolkit.telemetry.enabled': false,
  'extensions.update.enabled': false,
  'extensions.getAddons.cache.enabled': false,
  'services.settings.server': 'http://127.0.0.1:9/',
  'remote.prefs.recommended': true,
};

// One Marionette connection: length-prefixed JSON, [0, id, command, parameters] out and
// [1, id, error, result] back.
class Marionette {
  constructor(socket) {
    this.socket = socket;
    this.buffer = Buffer.alloc(0);
    this.waiting = new Map();
    this.next = 1;
    this.hello = new Promise((resolve) => { this.onHello = resolve; });
    socket.on('data', (chunk) => {
      this.buffer = Buffer.concat([this.buffer, chunk]);
      for (;;) {
        const colon = this.buffer.indexOf(0x3a);
        if (colon < 0) return;
        const length = Number(this.buffer.subarray(0, colon).toString('latin1'));
        if (this.buffer.length < colon + 1 + length) return;
        const message = JSON.parse(this.buffer.subarray(colon + 1, colon + 1 + length).toString('utf8'));
        this.buffer = this.buffer.subarray(colon + 1 + length);
        if (!Array.isArray(message)) {
          this.onHello(message);
          continue;
        }
        const [, id, error, result] = message;
        const [resolve, reject] = this.waiting.get(id);
        this.waiting.delete(id);
        if (error) reject(new Error(JSON.stringify(error)));
        else resolve(result);
      }
    });
  }
  send(command, parameters = {}) {
    const id = this.next++;
    const body = JSON.stringify([0, id, command, parameters]);
    this.socket.write(Buffer.byteLength(body) + ':' + body);
    return new Promise((resolve, reject) => this.waiting.set(id, [resolve, reject]));
  }
}

test('the playground runs in Firefox from file:// and its CSV equals tarrow-sim\'s', { timeout: 120000 }, async () => {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tarrow-firefox-'));
  fs.writeFileSync(path.join(profile, 'user.js'),
    Object.entries(preferences).map(([key, value]) => `user_pref(${JSON.stringify(key)}, ${JSON.stringify(value)});\n`).join(''));
  const firefox = spawn(options.firefox, ['--headless', '--marionette', '--no-remote', '--profile', profile],
    { stdio: 'ignore', env: { ...process.env, MOZ_HEADLESS: '1' } });
  try {
    const portFile = path.join(profile, 'MarionetteActivePort');
    const started = Date.now();
    while (!fs.existsSync(portFile) || fs.readFileSync(portFile, 'utf8').trim() === '') {
      assert.ok(Date.now() - started < 60000, 'Firefox opened its Marionette port within a minute');
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
    const port = Number(fs.readFileSync(portFile, 'utf8').trim());
    const socket = net.connect(port, '127.0.0.1');
    await new Promise((resolve, reject) => { socket.on('connect', resolve); socket.on('error', reject); });
    const marionette = new Marionette(socket);
    await marionette.hello;
    await marionette.send('WebDriver:NewSession', { capabilities: {} });

    const scenario = path.join(root, 'scenarios/shootout.scn');
    const text = fs.readFileSync(scenario, 'utf8');
    await marionette.send('WebDriver:Navigate', { url: pathToFileURL(options.page).href + '#scenario=' + encodeURIComponent(text) });
    let csv = '';
    for (const began = Date.now(); csv === '' && Date.now() - began < 60000;) {
      await new Promise((resolve) => setTimeout(resolve, 250));
      csv = (await marionette.send('WebDriver:ExecuteScript',
        { script: 'return document.getElementById("timeline-csv").textContent', args: [] })).value;
    }
    const status = (await marionette.send('WebDriver:ExecuteScript',
      { script: 'return document.getElementById("status").textContent', args: [] })).value;
    fs.mkdirSync(options.out, { recursive: true });
    const shot = await marionette.send('WebDriver:TakeScreenshot', { full: true });
    fs.writeFileSync(path.join(options.out, 'playground-firefox.png'), Buffer.from(shot.value, 'base64'));
    assert.notEqual(csv, '', 'the run ended in Firefox: ' + status);

    // The link sets no settings, so the page keeps the shipped file's.
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tarrow-firefox-sim-'));
    const result = spawnSync(options.sim, ['--no-progress', '--ini', path.join(root, 'dist/KelmTarrow.ini'), '--out', work, scenario],
      { encoding: 'utf8' });
    assert.equal(result.status, 0, result.stderr);
    assert.ok(csv === fs.readFileSync(path.join(work, 'shootout-timeline.csv'), 'utf8'), 'the CSV in Firefox is tarrow-sim\'s');
    fs.rmSync(work, { recursive: true, force: true });
    await marionette.send('Marionette:Quit', { flags: ['eForceQuit'] }).catch(() => {});
    socket.destroy();
  } finally {
    firefox.kill();
    await new Promise((resolve) => { if (firefox.exitCode !== null) resolve(); else firefox.on('exit', resolve); });
    fs.rmSync(profile, { recursive: true, force: true });
  }
});
