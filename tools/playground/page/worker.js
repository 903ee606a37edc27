// The playground's worker: the engine (Tarrow's code in WebAssembly) answering the page's requests
// one at a time. make_page.py puts the engine's script and its bytes (engineBytes) before this.
'use strict';

let engine = null;
const ready = createTarrowEngine({
  wasmBinary: Uint8Array.from(atob(engineBytes), (c) => c.charCodeAt(0)),
  print: () => {},
  printErr: () => {},
  onProgress: (done) => postMessage({ kind: 'progress', done }),
}).then((module) => {
  engine = module;
});

// A string in the engine's heap, not on its stack: a pasted text can be of any size.
function withText(texts, call) {
  const pointers = texts.map((text) => {
    const bytes = engine.lengthBytesUTF8(text) + 1;
    const pointer = engine._malloc(bytes);
    engine.stringToUTF8(text, pointer, bytes);
    return pointer;
  });
  try {
    return call(...pointers);
  } finally {
    pointers.forEach((pointer) => engine._free(pointer));
  }
}

function answerOf(request) {
  switch (request.kind) {
    case 'check':
      return JSON.parse(withText([request.ini], (ini) => engine.ccall('tarrowCheckSettings', 'string', ['number'], [ini])));
    case 'run':
      withText([request.ini, request.scenario, request.name], (ini, scenario, name) =>
        engine.ccall('tarrowRun', null, ['number', 'number', 'number', 'number'], [request.slot, ini, scenario, name]));
      return JSON.parse(engine.ccall('tarrowAnswer', 'string', [], []));
    case 'replay':
      withText([request.ini, request.record, request.name], (ini, record, name) =>
        engine.ccall('tarrowReplay', null, ['number', 'number', 'number', 'number', 'number', 'number'],
          [request.slot, ini, record, engine.lengthBytesUTF8(request.record), request.tooLong ? 1 : 0, name]));
      return JSON.parse(engine.ccall('tarrowAnswer', 'string', [], []));
    case 'moment':
      return JSON.parse(engine.ccall('tarrowMoment', 'string', ['number', 'number'], [request.slot, request.time]));
    default:
      return { ok: false, error: 'unknown request' };
  }
}

onmessage = async (event) => {
  await ready;
  let answer;
  try {
    answer = answerOf(event.data);
  } catch (error) {
    // An abort leaves the module unusable: the page starts a fresh worker.
    answer = { ok: false, error: 'the engine failed: ' + error, line: 0, engineFailed: true };
  }
  postMessage({ kind: 'answer', id: event.data.id, answer });
};
