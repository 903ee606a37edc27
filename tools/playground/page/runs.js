// Runs: in the worker, with progress and Stop; then the results, the map's moment and the CSV.

const svgUrls = new Map();
function showSvg(image, svg) {
  const old = svgUrls.get(image);
  if (old) URL.revokeObjectURL(old);
  const url = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
  svgUrls.set(image, url);
  image.src = url;
}

// On a narrow screen a picture keeps its text at least as large as the page's (its smallest is 10
// px): it is drawn larger than the screen and scrolls inside its own box.
const narrow = window.matchMedia('(max-width: 820px)');
function sizePicture(image) {
  const body = parseFloat(getComputedStyle(document.body).fontSize);
  image.style.width = narrow.matches && image.naturalWidth > 0 ? Math.ceil(image.naturalWidth * body / 10) + 'px' : '';
}
for (const image of document.querySelectorAll('img.chart, img.map')) image.addEventListener('load', () => sizePicture(image));
narrow.addEventListener('change', () => document.querySelectorAll('img.chart, img.map').forEach(sizePicture));

let lastRun = null; // { ini, iniB, scenario, name, csv, csvB }
let running = false;

function setRunning(on) {
  running = on;
  byId('run-button').disabled = on;
  byId('stop-button').disabled = !on;
  if (on) byId('progress').value = 0;
  // Focus stays on a control: Stop while it runs, Run once it stops.
  const focused = document.activeElement;
  if (on && (focused === byId('run-button') || focused === document.body)) byId('stop-button').focus();
  if (!on && (focused === byId('stop-button') || focused === document.body)) byId('run-button').focus();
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
  lastRun = {
    ini: request.ini, iniB: compared ? iniTextB.value : null, scenario: request.scenario,
    name: request.name.replace(/\.scn$/, ''), title: rideTitle(request.scenario),
    csv: answers[0].csv, csvB: compared ? answers[1].csv : null,
  };
  showResults(answers, compared);
  byId('timeline-csv').textContent = answers[0].csv;
  byId('share-box').hidden = true;
  // The results, wherever the player started the run from.
  const heading = byId('results-title');
  heading.focus({ preventScroll: true });
  heading.scrollIntoView({ block: 'start' });
}

// The difference of two runs in words: what each category kept at some time.
function differenceOf(answers) {
  const kept = (answer) => {
    const counts = {};
    for (const line of answer.figures) {
      const m = /^(\w+): \d+ in all, (\d+) of them kept at some time/.exec(line);
      if (m) counts[m[1]] = Number(m[2]);
    }
    return counts;
  };
  const a = kept(answers[0]), b = kept(answers[1]);
  return Object.keys(a).map((name) => name + ' kept at some time: ' + a[name] + ' with your settings against ' + (b[name] ?? 0) + ' with settings B.');
}

function showResults(answers, compared) {
  byId('results').hidden = false;
  byId('results-title').textContent = 'Results: ' + (lastRun.title || lastRun.name);
  byId('result-1').hidden = !compared;
  byId('map-1').hidden = !compared;
  byId('map-title-0').hidden = !compared;
  byId('map-title-1').hidden = !compared;
  byId('difference').hidden = !compared;
  byId('result-0').querySelector('.result-title').textContent = compared ? 'Your settings' : 'The run';
  byId('download-csv').textContent = compared ? 'Download both timelines (CSV)' : 'Download the timeline (CSV)';
  const fill = (list, lines) => {
    list.replaceChildren();
    for (const text of lines) {
      const item = document.createElement('li');
      item.textContent = text;
      list.append(item);
    }
  };
  if (compared) fill(byId('difference'), differenceOf(answers));
  answers.forEach((answer, slot) => {
    const box = byId('result-' + slot);
    fill(box.querySelector('.figures'), answer.figures);
    showSvg(box.querySelector('.chart'), answer.chart);
  });
  byId('map-time-shown').dataset.shown = '';
  const slider = byId('map-time');
  slider.max = String(answers[0].duration);
  slider.step = String(answers[0].step);
  slider.value = String(answers[0].mapAt);
  // A replayed record has no map and no link of its own.
  const replayed = Boolean(lastRun.replay);
  byId('map-slider').hidden = replayed;
  byId('maps').hidden = replayed;
  byId('share-button').hidden = replayed;
  if (!replayed) showMaps();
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

// Both runs of a Compare in one file: a first column says whose settings each row was played with.
function comparedCsv(csv, csvB) {
  const rowsOf = (text, whose) => text.split('\n').slice(1).filter((line) => line !== '').map((line) => whose + ',' + line);
  const header = 'settings,' + csv.split('\n')[0];
  return [header, ...rowsOf(csv, 'yours'), ...rowsOf(csvB, 'B')].join('\n') + '\n';
}

// Named after the ride that was run.
byId('download-csv').addEventListener('click', () => {
  if (!lastRun) return;
  const kind = lastRun.replay ? 'replay' : 'timeline';
  if (lastRun.csvB === null) download(lastRun.name + '-' + kind + '.csv', lastRun.csv, 'text/csv');
  else download(lastRun.name + '-compared-' + kind + '.csv', comparedCsv(lastRun.csv, lastRun.csvB), 'text/csv');
});
