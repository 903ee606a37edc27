// The settings form and the INI text, kept in step through the settings check.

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
    note.textContent = row.note; // the settings table's, as the shipped file has it
    const reads = document.createElement('p');
    reads.className = 'reads';
    reads.id = id + '-reads';
    input.setAttribute('aria-describedby', note.id + ' ' + reads.id);
    if (row.flag) box.append(input, label);
    else box.append(label, input);
    box.append(note, reads);
    sections[row.section].append(box);
    fields[row.key] = { box, input, reads, flag: row.flag };
    // What the field shows goes into the file as it stands, 75.5 or nothing too: the check then
    // says what Tarrow reads of it.
    const changed = () => {
      const value = row.flag ? (input.checked ? '1' : '0') : input.value.trim();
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
    // A note after the value is no part of what Tarrow reads, and the check says nothing of it.
    const written = row.source === 'file' ? row.written.replace(/\s+[;#].*$/, '').trim() : '';
    if (document.activeElement !== field.input) {
      if (row.flag) field.input.checked = row.effect !== 0;
      else if (row.source === 'emptyValue') field.input.value = '';
      else if (row.source === 'file' && /^-?\d+(\.\d+)?$/.test(written)) field.input.value = written;
      else field.input.value = String(row.effect);
    }
    let reads;
    let differs = false;
    if (row.source === 'file') {
      differs = written !== String(row.read);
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

// ---- the settings: a file from disk ----

// Read in the page, never sent anywhere.
async function openIniFile(file) {
  if (!file) return;
  iniText.value = await file.text();
  byId('ini-file-name').textContent = 'Opened ' + file.name + '.';
  checkSoon(0);
}
byId('ini-file').addEventListener('change', () => openIniFile(byId('ini-file').files[0]));
iniText.addEventListener('dragover', (event) => {
  if (event.dataTransfer.types.includes('Files')) event.preventDefault();
});
iniText.addEventListener('drop', (event) => {
  if (event.dataTransfer.files.length === 0) return;
  event.preventDefault();
  openIniFile(event.dataTransfer.files[0]);
});

// ---- the settings: the file to download ----

// The shipped file's header says its values are the defaults: after edits, it says which are not.
const defaultsLine = '; The values below are the defaults.';
function iniToDownload() {
  const changed = rows.filter((row) => row.read !== row.default);
  let text = iniText.value;
  if (changed.length > 0) {
    const list = changed.map((row) => row.key + ' (default ' + row.default + ')').join(', ');
    text = text.split('\n').map((line) => line.replace(/\r$/, '') === defaultsLine
      ? '; The values below are the defaults, but for ' + list + '.' : line).join('\n');
  }
  return text.replace(/\r?\n/g, '\r\n'); // Windows' line ends, as Notepad writes them
}
byId('download-ini').addEventListener('click', () => download('KelmTarrow.ini', iniToDownload(), 'text/plain'));
byId('reset-ini').addEventListener('click', () => {
  iniText.value = data.shippedIni;
  byId('ini-file-name').textContent = '';
  checkSoon(0);
});
iniText.addEventListener('input', () => checkSoon(250));
iniTextB.addEventListener('input', () => checkSoon(250));
