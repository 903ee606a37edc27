// Debian's Chromium, headless, driven through the DevTools protocol over the pipe that
// --remote-debugging-pipe opens (messages of JSON ended by a NUL, on file descriptors 3 and 4), with
// nothing but Node.js. Each page lives in a browser context of its own; every request that a page
// or one of its workers is about to send is handed to onRequest, and their uncaught errors are kept.
'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

class Chromium {
  static async launch(extraArgs = []) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tarrow-chromium-'));
    const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--disable-features=Translate,MediaRouter,OptimizationHints',
      '--no-default-browser-check', '--user-data-dir=' + profile, '--remote-debugging-pipe',
      // Whatever might still leave would go to a closed port here; loopback stays direct.
      '--proxy-server=127.0.0.1:9', ...extraArgs];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox'); // its sandbox refuses root
    // Chromium makes its singleton socket under TMPDIR, and a socket's path holds only about 100
    // bytes: a long TMPDIR would stop it at once, so it gets the system's own.
    const env = { ...process.env, TMPDIR: '/tmp' };
    const child = spawn('/usr/bin/chromium', [...args, 'about:blank'],
      { env, stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] });
    const browser = new Chromium(child, profile);
    await browser.send('Target.setDiscoverTargets', { discover: false });
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.next = 1;
    this.waiting = new Map();
    this.listeners = new Map(); // sessionId ('' for the browser) -> [handler(method, params)]
    let pending = Buffer.alloc(0);
    child.stdio[4].on('data', (chunk) => {
      pending = Buffer.concat([pending, chunk]);
      for (let end; (end = pending.indexOf(0)) >= 0;) {
        const message = JSON.parse(pending.subarray(0, end).toString('utf8'));
        pending = pending.subarray(end + 1);
        this.receive(message);
      }
    });
    this.exited = new Promise((resolve) => child.on('exit', resolve));
  }

  receive(message) {
    if (message.id !== undefined) {
      const [resolve, reject, method] = this.waiting.get(message.id);
      this.waiting.delete(message.id);
      if (message.error) reject(new Error(method + ': ' + message.error.message));
      else resolve(message.result);
      return;
    }
    for (const handler of this.listeners.get(message.sessionId || '') || []) handler(message.method, message.params);
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.next++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    this.child.stdio[3].write(JSON.stringify(message) + '\0');
    return new Promise((resolve, reject) => this.waiting.set(id, [resolve, reject, method]));
  }

  listen(sessionId, handler) {
    if (!this.listeners.has(sessionId)) this.listeners.set(sessionId, []);
    this.listeners.get(sessionId).push(handler);
  }

  async newPage({ width = 1280, height = 720, onRequest = () => {}, downloads = null } = {}) {
    const { browserContextId } = await this.send('Target.createBrowserContext');
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank', browserContextId });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, sessionId, browserContextId);
    this.listen(sessionId, (method, params) => page.event(method, params, onRequest));
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    await page.send('Network.enable');
    await page.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false });
    // Workers stop before their first line until their requests are watched too.
    await page.send('Target.setAutoAttach', { autoAttach: true, waitForDebuggerOnStart: true, flatten: true });
    if (downloads) {
      await this.send('Browser.setDownloadBehavior',
        { behavior: 'allowAndName', downloadPath: downloads, browserContextId, eventsEnabled: true });
    }
    return page;
  }

  // Asks Chromium to quit, and ends it if it has not within a few seconds; its helper processes may
  // still be writing to the profile for a moment after.
  async close() {
    const timer = setTimeout(() => this.child.kill(), 5000);
    this.send('Browser.close').catch(() => {});
    await this.exited;
    clearTimeout(timer);
    try {
      fs.rmSync(this.profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    } catch {
      // a temporary folder: left for the system to clear
    }
  }
}

class Page {
  constructor(browser, sessionId, browserContextId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.browserContextId = browserContextId;
    this.errors = [];
    this.loaded = null;
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  event(method, params, onRequest) {
    if (method === 'Network.requestWillBeSent') onRequest(params.request.url);
    if (method === 'Runtime.exceptionThrown') this.errors.push(params.exceptionDetails.exception?.description || params.exceptionDetails.text);
    if (method === 'Page.loadEventFired' && this.loaded) this.loaded();
    if (method === 'Target.attachedToTarget') {
      const child = params.sessionId;
      this.browser.listen(child, (childMethod, childParams) => {
        if (childMethod === 'Network.requestWillBeSent') onRequest(childParams.request.url);
        if (childMethod === 'Runtime.exceptionThrown') this.errors.push('worker: ' + childParams.exceptionDetails.text);
      });
      Promise.all([this.browser.send('Network.enable', {}, child), this.browser.send('Runtime.enable', {}, child)])
        .catch(() => {})
        .then(() => this.browser.send('Runtime.runIfWaitingForDebugger', {}, child))
        .catch(() => {});
    }
  }

  async goto(url) {
    const loaded = new Promise((resolve) => { this.loaded = resolve; });
    await this.send('Page.navigate', { url });
    await loaded;
  }

  // The value of an expression in the page (awaited if it is a promise).
  async evaluate(expression) {
    const { result, exceptionDetails } = await this.send('Runtime.evaluate',
      { expression, awaitPromise: true, returnByValue: true });
    if (exceptionDetails) throw new Error('in the page: ' + (exceptionDetails.exception?.description || exceptionDetails.text));
    return result.value;
  }

  async waitFor(expression, timeout = 30000) {
    const until = Date.now() + timeout;
    for (;;) {
      if (await this.evaluate(expression)) return;
      if (Date.now() > until) throw new Error('waited ' + timeout + ' ms for ' + expression);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }

  async press(key, code, keyCode) {
    for (const type of ['keyDown', 'keyUp'])
      await this.send('Input.dispatchKeyEvent', { type, key, code, windowsVirtualKeyCode: keyCode });
  }

  // A PNG of the page, or of the box of one element.
  async screenshot(selector = null) {
    const params = { format: 'png', captureBeyondViewport: true };
    if (selector) {
      const box = await this.evaluate(`(() => {
        const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
        return { x: r.left + scrollX, y: r.top + scrollY, width: r.width, height: r.height };
      })()`);
      params.clip = { ...box, scale: 1 };
    } else {
      const size = await this.evaluate('({ width: document.documentElement.scrollWidth, height: document.documentElement.scrollHeight })');
      params.clip = { x: 0, y: 0, ...size, scale: 1 };
    }
    const { data } = await this.send('Page.captureScreenshot', params);
    return Buffer.from(data, 'base64');
  }

  // Runs an expression that starts a download, and gives the file's suggested name and where it is.
  async download(expression, folder) {
    const done = new Promise((resolve) => {
      let name = null;
      this.browser.listen('', (method, params) => {
        if (method === 'Browser.downloadWillBegin') name = [params.guid, params.suggestedFilename];
        if (method === 'Browser.downloadProgress' && name && params.guid === name[0] && params.state === 'completed')
          resolve({ suggestedFilename: name[1], path: path.join(folder, name[0]) });
      });
    });
    await this.evaluate(expression);
    return done;
  }

  close() {
    return this.browser.send('Target.disposeBrowserContext', { browserContextId: this.browserContextId });
  }
}

module.exports = { Chromium };
