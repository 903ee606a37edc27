// The rides: the examples, and the player's own text, which choosing an example never throws away.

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

let ownText = ''; // the player's own scenario, kept while an example is shown

function showOwnOption() {
  customOption.textContent = ownText === '' ? 'Your own (the text below)' : 'Your own (kept, ' + ownText.replace(/\n$/, '').split('\n').length + ' lines)';
  byId('drop-own').hidden = ownText === '' || rideChoice.value === '';
}

function chooseRide(name) {
  if (name === '') {
    rideChoice.value = '';
    scenarioText.value = ownText;
    byId('ride-note').textContent = '';
  } else {
    const ride = data.rides.find((r) => r.name === name);
    if (!ride) return;
    rideChoice.value = name;
    scenarioText.value = ride.text;
    byId('ride-note').textContent = ride.note;
  }
  showOwnOption();
  clearScenarioError();
}
rideChoice.addEventListener('change', () => chooseRide(rideChoice.value));
scenarioText.addEventListener('input', () => {
  ownText = scenarioText.value;
  rideChoice.value = '';
  byId('ride-note').textContent = '';
  showOwnOption();
  clearScenarioError();
});
byId('drop-own').addEventListener('click', () => {
  ownText = '';
  showOwnOption();
});

// A title line of the text, or the example's title: how the results name the ride.
function rideTitle(text) {
  const example = data.rides.find((ride) => ride.text === text);
  if (example) return example.title;
  const line = /^[ \t]*title[ \t]+([^#\r\n]*)/m.exec(text);
  return line && line[1].trim() !== '' ? line[1].trim() : '';
}

function rideName() {
  return rideChoice.value ? rideChoice.value + '.scn' : 'scenario';
}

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
