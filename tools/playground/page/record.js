// A player's record of a game (KelmTarrow.log): opened by the picker or dropped, read here in the
// page, shown as the chart shows a ride and replayed through the governor with the form's settings
// (and settings B, with Compare).

const recordLimit = 4 << 20; // the bytes a record's reader takes (record::readLimit)
let openedRecord = null; // { name, text, tooLong }

function listLines(list, lines) {
  list.replaceChildren();
  for (const text of lines) {
    const item = document.createElement('li');
    item.textContent = text;
    list.append(item);
  }
}

async function openRecordFile(file) {
  if (!file) return;
  const tooLong = file.size > recordLimit;
  const text = await file.slice(0, recordLimit).text();
  openedRecord = { name: file.name, text, tooLong };
  byId('record-file-name').textContent = 'Opened ' + file.name + '.';
  byId('replay-button').disabled = false;
  replayRecord();
}

// Emptied once read, so that the same file, written again by the next game, can be picked again.
byId('record-file').addEventListener('change', () => {
  const file = byId('record-file').files[0];
  byId('record-file').value = '';
  openRecordFile(file);
});
const recordDrop = byId('record');
recordDrop.addEventListener('dragover', (event) => {
  event.preventDefault();
  recordDrop.classList.add('dropping');
});
recordDrop.addEventListener('dragleave', () => recordDrop.classList.remove('dropping'));
recordDrop.addEventListener('drop', (event) => {
  event.preventDefault();
  recordDrop.classList.remove('dropping');
  if (event.dataTransfer.files.length > 0) openRecordFile(event.dataTransfer.files[0]);
});

async function replayRecord() {
  if (running || !openedRecord) return;
  setRunning(true);
  byId('status').textContent = 'Replaying your record…';
  const compared = byId('compare').checked;
  const request = { kind: 'replay', record: openedRecord.text, tooLong: openedRecord.tooLong, name: openedRecord.name };
  const answers = [await runner.ask({ ...request, slot: 0, ini: iniText.value })];
  if (compared && answers[0].ok) answers.push(await runner.ask({ ...request, slot: 1, ini: iniTextB.value }));
  setRunning(false);
  listLines(byId('record-notes'), answers[0].notes || []);
  const failed = answers.find((answer) => !answer.ok);
  if (failed) {
    byId('status').textContent = failed.stopped ? 'Stopped.' : 'Not replayed: ' + failed.error;
    return;
  }
  byId('status').textContent = 'Replayed your record.';
  if (compared) answers[0] = { ...answers[0], chart: answers[1].firstChart };
  const name = openedRecord.name.replace(/\.[^.]*$/, '') || openedRecord.name;
  lastRun = {
    ini: iniText.value, iniB: compared ? iniTextB.value : null, name, title: 'your game (' + openedRecord.name + ')',
    csv: answers[0].csv, csvB: compared ? answers[1].csv : null, replay: true, charts: answers.map((answer) => answer.chart),
  };
  showResults(answers, compared);
  if (compared) {
    listLines(byId('difference'), [(answers[0].governor ? answers[0].keeping + '%' : 'all') +
      ' of the time outside loading new things could be kept with your settings against ' +
      (answers[1].governor ? answers[1].keeping + '%' : 'all') + ' with settings B.']);
  }
  if (!compared) byId('result-0').querySelector('.result-title').textContent = 'The replay';
  byId('download-csv').textContent = compared ? 'Download both replays (CSV)' : 'Download the replay (CSV)';
  byId('timeline-csv').textContent = answers[0].csv;
  byId('share-box').hidden = true;
  const heading = byId('results-title');
  heading.focus({ preventScroll: true });
  heading.scrollIntoView({ block: 'start' });
}
byId('replay-button').addEventListener('click', replayRecord);
