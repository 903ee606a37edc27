// The playground page: what its parts share. The page's script is this file, then settings.js (the
// form and the INI text kept in step), rides.js, runs.js (runs in a worker, their results), links.js
// and start.js, one after the other in one <script> (make_page.py). Every text a player gives goes
// into the page as text (value, textContent), never as markup; the pictures are the engine's SVG
// shown as images, in which nothing runs.
'use strict';

const data = JSON.parse(document.getElementById('page-data').textContent);
const byId = (id) => document.getElementById(id);

// ---- workers ----

// A worker running the engine, from the script inlined in this page (a Blob URL works from file://).
const workerUrl = URL.createObjectURL(
  new Blob([byId('worker-source').textContent], { type: 'text/javascript' }));

class EngineWorker {
  constructor(onProgress) {
    this.onProgress = onProgress;
    this.start();
  }
  start() {
    this.worker = new Worker(workerUrl);
    this.pending = new Map();
    this.next = 1;
    this.worker.onmessage = (event) => {
      const message = event.data;
      if (message.kind === 'progress') {
        if (this.onProgress) this.onProgress(message.done);
        return;
      }
      const resolve = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (resolve) resolve(message.answer);
      if (message.answer.engineFailed) this.restart();
    };
  }
  ask(request) {
    const id = this.next++;
    return new Promise((resolve) => {
      this.pending.set(id, resolve);
      this.worker.postMessage({ ...request, id });
    });
  }
  // Stops whatever it is doing: the worker is ended and a fresh one takes its place.
  restart() {
    this.worker.terminate();
    for (const resolve of this.pending.values()) resolve({ ok: false, stopped: true, error: 'stopped', line: 0 });
    this.start();
  }
}

const checker = new EngineWorker(null);
const runner = new EngineWorker((done) => {
  byId('progress').value = done;
  byId('status').textContent = 'Running: ' + Math.round(done * 100) + '%';
});

// ---- downloads ----

function download(name, text, type) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([text], { type }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}
