// The playground page: the settings form and the INI text kept in step, the rides, and runs in a
// worker. Every text a player gives goes into the page as text (value, textContent), never as
// markup; the pictures are the engine's SVG shown as images, in which nothing runs.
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

// ---- the settings: notes from the shipped file ----

// The notes above each key in the shipped KelmTarrow.ini, by key.
function notesOf(text) {
  const notes = {};
  let comment = [];
  for (const raw of text.split(/\r?\n/)) {
    const line = raw.trim();
    if (line.startsWith(';')) {
      comment.push(line.replace(/^;\s?/, ''));
    } else if (line.startsWith('[')) {
      comment = [];
    } else if (line.includes('=')) {
      notes[line.slice(0, line.indexOf('=')).trim()] = comment.join(' ');
      comment = [];
    } else {
      comment = [];
    }
  }
  return notes;
}
const notes = notesOf(data.shippedIni);

// ---- the settings: form and text ----

const iniText = byId('ini-text');
const iniTextB = byId('ini-text-b');
let rows = []; // the last check's rows for iniText
const fields = {}; // key -> { box, input, reads }

function buildForm(firstRows) {
  const form = byId('settings-form');
  const sections = {};
  for (const row of firstRows) {
    if (!sections[row.section]) {
      const fieldset = document.createElement('fieldset');
      const legend = document.createElement('legend');
      legend.textContent = '[' + row.section + ']';
      fieldset.append(legend);
      form.append(fieldset);
      sections[row.section] = fieldset;
    }
    const box = document.createElement('div');
    box.className = 'setting';
    const id = 'setting-' + row.key;
    const label = document.createElement('label');
    label.htmlFor = id;
    label.textContent = row.key;
    const input = document.createElement('input');
    input.id = id;
    if (row.flag) {
      input.type = 'checkbox';
    } else {
      input.type = 'number';
      input.step = '1';
    }
    const note = document.createElement('p');
    note.className = 'note';
    note.id = id + '-note';
    note.textContent = notes[row.key] || '';
    const reads = document.createElement('p');
    reads.className = 'reads';
    reads.id = id + '-reads';
    input.setAttribute('aria-describedby', note.id + ' ' + reads.id);
    if (row.flag) box.append(input, label);
    else box.append(label, input);
    box.append(note, reads);
    sections[row.section].append(box);
    fields[row.key] = { box, input, reads, flag: row.flag };
    const changed = () => {
      const value = row.flag ? (input.checked ? '1' : '0') : input.value.trim();
      if (!row.flag && !/^-?\d+$/.test(value)) return; // half typed: wait for a whole number
      iniText.value = withValue(iniText.value, rowOf(row.key), value);
      checkSoon(0);
    };
    input.addEventListener(row.flag ? 'change' : 'input', changed);
  }
}

function rowOf(key) {
  return rows.find((row) => row.key === key);
}

// The text with key set to value: on the line the plugin reads it from, else at the end of its
// section, else in a new section at the end.
function withValue(text, row, value) {
  const lines = text.split('\n');
  if (row.line > 0 && row.line <= lines.length) {
    const line = lines[row.line - 1];
    const equals = line.indexOf('=');
    if (equals >= 0) {
      const end = line.endsWith('\r') ? '\r' : '';
      lines[row.line - 1] = line.slice(0, equals + 1) + value + end;
      return lines.join('\n');
    }
  }
  const header = new RegExp('^\\s*\\[\\s*' + row.section + '\\s*\\]', 'i');
  const at = lines.findIndex((line) => header.test(line));
  if (at >= 0) {
    let end = at + 1;
    while (end < lines.length && !/^\s*\[/.test(lines[end])) end++;
    while (end > at + 1 && lines[end - 1].trim() === '') end--;
    lines.splice(end, 0, row.key + '=' + value);
    return lines.join('\n');
  }
  const tail = text === '' || text.endsWith('\n') ? '' : '\n';
  return text + tail + '\n[' + row.section + ']\n' + row.key + '=' + value + '\n';
}

function showWarnings(list, answer) {
  list.replaceChildren();
  const items = answer.ok ? answer.warnings : [answer.error];
  for (const text of items) {
    const item = document.createElement('li');
    item.textContent = text;
    list.append(item);
  }
  if (answer.ok && items.length === 0) {
    const item = document.createElement('li');
    item.className = 'fine';
    item.textContent = 'Nothing to warn about: Tarrow reads every value as it is written.';
    list.append(item);
  }
}

function showRows(answer) {
  if (!answer.ok) return;
  rows = answer.rows;
  if (Object.keys(fields).length === 0) buildForm(rows);
  for (const row of rows) {
    const field = fields[row.key];
    if (document.activeElement !== field.input) {
      if (row.flag) field.input.checked = row.effect !== 0;
      else field.input.value = String(row.effect);
    }
    let reads;
    let differs = false;
    if (row.source === 'file') {
      differs = row.written.trim() !== String(row.read);
      reads = differs
        ? 'Line ' + row.line + ' says "' + row.written + '", which Tarrow reads as ' + row.read + '.'
        : 'Line ' + row.line + ': ' + row.read + '.';
    } else if (row.source === 'emptyValue') {
      differs = true;
      reads = 'Line ' + row.line + ' has no value, which Tarrow reads as ' + row.read + '.';
    } else {
      reads = 'Not in the file: the default, ' + row.read + '.';
    }
    if (row.flag && row.read !== 0 && row.read !== 1) reads += ' Any value but 0 switches it on.';
    if (row.remark) reads += ' Note: ' + row.remark + '.';
    field.reads.textContent = reads;
    field.box.classList.toggle('differs', differs);
  }
}

let checkTimer = 0;
function checkSoon(delay) {
  clearTimeout(checkTimer);
  checkTimer = setTimeout(async () => {
    const asked = iniText.value;
    const answer = await checker.ask({ kind: 'check', ini: asked });
    if (iniText.value !== asked) return; // changed meanwhile: the check of the new text will answer
    showRows(answer);
    showWarnings(byId('ini-warnings'), answer);
    if (!byId('compare-box').hidden) {
      showWarnings(byId('ini-warnings-b'), await checker.ask({ kind: 'check', ini: iniTextB.value }));
    }
  }, delay);
}

// ---- rides ----

const rideChoice = byId('ride-choice');
const scenarioText = byId('scenario-text');
for (const ride of data.rides) {
  const option = document.createElement('option');
  option.value = ride.name;
  option.textContent = ride.title;
  rideChoice.append(option);
}
const customOption = document.createElement('option');
customOption.value = '';
customOption.textContent = 'Your own (the text below)';
rideChoice.append(customOption);

function chooseRide(name) {
  const ride = data.rides.find((r) => r.name === name);
  if (!ride) return;
  rideChoice.value = name;
  scenarioText.value = ride.text;
  byId('ride-note').textContent = ride.note;
  clearScenarioError();
}
rideChoice.addEventListener('change', () => chooseRide(rideChoice.value));
scenarioText.addEventListener('input', () => {
  rideChoice.value = '';
  byId('ride-note').textContent = '';
  clearScenarioError();
});

function clearScenarioError() {
  byId('scenario-error').hidden = true;
  scenarioText.removeAttribute('aria-invalid');
}

function showScenarioError(answer) {
  const box = byId('scenario-error');
  box.hidden = false;
  box.textContent = answer.line > 0 ? 'Line ' + answer.line + ': ' + answer.error : answer.error;
  box.dataset.line = String(answer.line);
  scenarioText.setAttribute('aria-invalid', 'true');
  if (answer.line > 0) {
    // Select the line, so it shows where it stands.
    const lines = scenarioText.value.split('\n');
    let start = 0;
    for (let i = 0; i < answer.line - 1 && i < lines.length; i++) start += lines[i].length + 1;
    const end = start + (lines[answer.line - 1] || '').length;
    scenarioText.focus();
    scenarioText.setSelectionRange(start, end);
    const lineHeight = scenarioText.scrollHeight / Math.max(lines.length, 1);
    scenarioText.scrollTop = Math.max(0, (answer.line - 3) * lineHeight);
  }
}

// ---- runs ----

const svgUrls = new Map();
function showSvg(image, svg) {
  const old = svgUrls.get(image);
  if (old) URL.revokeObjectURL(old);
  const url = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
  svgUrls.set(image, url);
  image.src = url;
}

let lastRun = null; // { ini, iniB, scenario, csv }
let running = false;

function setRunning(on) {
  running = on;
  byId('run-button').disabled = on;
  byId('stop-button').disabled = !on;
  if (on) byId('progress').value = 0;
}

function rideName() {
  return rideChoice.value ? rideChoice.value + '.scn' : 'scenario';
}

async function run() {
  if (running) return;
  clearScenarioError();
  setRunning(true);
  byId('status').textContent = 'Running…';
  const compared = byId('compare').checked;
  const request = { ini: iniText.value, scenario: scenarioText.value, name: rideName() };
  const started = performance.now();
  const answers = [await runner.ask({ kind: 'run', slot: 0, ...request })];
  if (compared && answers[0].ok) answers.push(await runner.ask({ kind: 'run', slot: 1, ...request, ini: iniTextB.value }));
  setRunning(false);
  const failed = answers.find((answer) => !answer.ok);
  if (failed) {
    if (failed.stopped) {
      byId('status').textContent = 'Stopped.';
    } else {
      byId('status').textContent = 'Not run: the scenario has an error.';
      showScenarioError(failed);
    }
    return;
  }
  const seconds = ((performance.now() - started) / 1000).toFixed(2);
  byId('status').textContent = 'Done: ' + answers[0].duration + ' s of game time in ' + seconds + ' s.';
  showResults(answers, compared);
  lastRun = { ini: request.ini, iniB: compared ? iniTextB.value : null, scenario: request.scenario, csv: answers[0].csv };
  byId('timeline-csv').textContent = answers[0].csv;
  byId('share-box').hidden = true;
}

function showResults(answers, compared) {
  byId('results').hidden = false;
  byId('runs').classList.toggle('compared', compared);
  byId('maps').classList.toggle('compared', compared);
  byId('result-1').hidden = !compared;
  byId('map-1').hidden = !compared;
  byId('result-0').querySelector('.result-title').textContent = compared ? 'Your settings' : 'The run';
  answers.forEach((answer, slot) => {
    const box = byId('result-' + slot);
    const list = box.querySelector('.figures');
    list.replaceChildren();
    for (const text of answer.figures) {
      const item = document.createElement('li');
      item.textContent = text;
      list.append(item);
    }
    showSvg(box.querySelector('.chart'), answer.chart);
  });
  byId('map-time-shown').dataset.shown = '';
  const slider = byId('map-time');
  slider.max = String(answers[0].duration);
  slider.step = String(answers[0].step);
  slider.value = String(answers[0].mapAt);
  showMaps();
}

let mapAsked = 0;
async function showMaps() {
  const slider = byId('map-time');
  const time = Number(slider.value);
  byId('map-time-shown').textContent = time.toFixed(1) + ' s';
  const asked = ++mapAsked;
  const slots = byId('result-1').hidden ? [0] : [0, 1];
  const moments = await Promise.all(slots.map((slot) => runner.ask({ kind: 'moment', slot, time })));
  if (asked !== mapAsked) return; // a later move of the slider has asked already
  moments.forEach((moment, slot) => {
    if (!moment.map) return;
    showSvg(byId('map-' + slot), moment.map);
    showSvg(byId('result-' + slot).querySelector('.chart'), moment.chart);
  });
  byId('map-time-shown').dataset.shown = time.toFixed(1);
}
byId('map-time').addEventListener('input', showMaps);

byId('run-button').addEventListener('click', run);
byId('stop-button').addEventListener('click', () => {
  runner.restart();
  byId('progress').value = 0;
});
byId('compare').addEventListener('change', () => {
  const on = byId('compare').checked;
  byId('compare-box').hidden = !on;
  if (on && iniTextB.value === '') iniTextB.value = data.compareIni;
  checkSoon(0);
});
iniText.addEventListener('input', () => checkSoon(250));
iniTextB.addEventListener('input', () => checkSoon(250));
byId('reset-ini').addEventListener('click', () => {
  iniText.value = data.shippedIni;
  checkSoon(0);
});

// ---- downloads and links ----

function download(name, text, type) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([text], { type }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// The file with Windows' line ends, as Notepad writes it.
byId('download-ini').addEventListener('click', () =>
  download('KelmTarrow.ini', iniText.value.replace(/\r?\n/g, '\r\n'), 'text/plain'));
byId('download-csv').addEventListener('click', () => {
  if (lastRun) download(rideChoice.value ? rideChoice.value + '-timeline.csv' : 'timeline.csv', lastRun.csv, 'text/csv');
});

function shareLink() {
  let hash = '#ini=' + encodeURIComponent(lastRun.ini) + '&scenario=' + encodeURIComponent(lastRun.scenario);
  if (lastRun.iniB !== null) hash += '&compare=' + encodeURIComponent(lastRun.iniB);
  return location.href.replace(/#.*$/, '') + hash;
}
byId('share-button').addEventListener('click', () => {
  if (!lastRun) return;
  const link = byId('share-link');
  link.value = shareLink();
  byId('share-box').hidden = false;
  link.focus();
  link.select();
});

// #ini=…&scenario=…[&compare=…]: load and run.
function fromLink() {
  if (location.hash.length < 2) return false;
  const fields = new Map();
  for (const part of location.hash.slice(1).split('&')) {
    const equals = part.indexOf('=');
    if (equals < 0) continue;
    try {
      fields.set(part.slice(0, equals), decodeURIComponent(part.slice(equals + 1)));
    } catch {
      // a broken escape: the field is left out
    }
  }
  if (fields.has('ini')) iniText.value = fields.get('ini');
  if (!fields.has('scenario')) return false;
  // A link to an example ride shows it as that ride, under its own name.
  const example = data.rides.find((ride) => ride.text === fields.get('scenario'));
  if (example) {
    chooseRide(example.name);
  } else {
    scenarioText.value = fields.get('scenario');
    rideChoice.value = '';
    byId('ride-note').textContent = '';
  }
  if (fields.has('compare')) {
    byId('compare').checked = true;
    byId('compare-box').hidden = false;
    iniTextB.value = fields.get('compare');
  }
  return true;
}

// ---- start ----

iniText.value = data.shippedIni;
chooseRide(data.rides[0].name);
const linked = fromLink();
checkSoon(0);
if (linked) run();
// A link opened in this tab again changes only the part after '#'.
window.addEventListener('hashchange', () => {
  const again = fromLink();
  checkSoon(0);
  if (again) run();
});
