// Links: a run shared as the page's address with its texts after '#', and such a link opened.

function shareLink() {
  let hash = '#ini=' + encodeURIComponent(lastRun.ini) + '&scenario=' + encodeURIComponent(lastRun.scenario);
  if (lastRun.iniB !== null) hash += '&compare=' + encodeURIComponent(lastRun.iniB);
  return location.href.replace(/#.*$/, '') + hash;
}
byId('share-button').addEventListener('click', () => {
  if (!lastRun) return;
  const link = byId('share-link');
  link.value = shareLink();
  byId('share-local').hidden = location.protocol !== 'file:';
  byId('share-box').hidden = false;
  link.focus();
  link.select();
});

function showLinkError(text) {
  const box = byId('link-error');
  box.textContent = text;
  box.hidden = text === '';
}

const linkParts = { ini: 'your settings', scenario: 'the ride', compare: 'settings B' };

// #ini=…&scenario=…[&compare=…]: load and run. A part that cannot be read (a cut %-escape, bytes
// that are no UTF-8) is named, and then nothing is loaded or run.
function fromLink(hash) {
  showLinkError('');
  if (hash.length < 2) return false;
  const fields = new Map();
  const damaged = [];
  for (const part of hash.slice(1).split('&')) {
    const equals = part.indexOf('=');
    if (equals < 0) continue;
    const name = part.slice(0, equals);
    try {
      fields.set(name, decodeURIComponent(part.slice(equals + 1)));
    } catch {
      damaged.push(linkParts[name] ? linkParts[name] + ' (' + name + '=)' : name + '=');
    }
  }
  if (damaged.length > 0) {
    showLinkError('The link could not be read: ' + damaged.join(', ') + (damaged.length > 1 ? ' are' : ' is') +
      ' damaged (cut short, or not text). Nothing was run; ask for the link again.');
    return false;
  }
  if (!fields.has('scenario')) {
    if (fields.has('ini') || fields.has('compare')) showLinkError('The link has no ride (scenario=) in it: nothing was run.');
    return false;
  }
  if (fields.has('ini')) iniText.value = fields.get('ini');
  // A link to an example ride shows it as that ride, under its own name.
  const example = data.rides.find((ride) => ride.text === fields.get('scenario'));
  if (example) {
    chooseRide(example.name);
  } else {
    ownText = fields.get('scenario');
    chooseRide('');
  }
  byId('compare').checked = fields.has('compare');
  byId('compare-box').hidden = !fields.has('compare');
  if (fields.has('compare')) iniTextB.value = fields.get('compare');
  return true;
}

// A link pasted into the page: the whole link or the part from '#' on, from anyone's copy.
byId('open-link').addEventListener('click', () => {
  const text = byId('link-text').value.trim();
  const at = text.indexOf('#');
  if (at < 0) {
    showLinkError('That is not a link to a run: it has no part after "#".');
    return;
  }
  if (fromLink(text.slice(at))) {
    checkSoon(0);
    run();
  }
});
