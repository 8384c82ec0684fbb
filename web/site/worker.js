// The interpreter's worker: runs the WebAssembly interpreter over the
// browser's files (/home, kept in IndexedDB), with the example library as
// the start directory. Standard input comes from the page's console a line
// at a time; output goes back as it is written; `ed` opens the page's
// editor and waits for its return.
'use strict';
importScripts('kelweb.js');

const HOME = '/home';
const START = '/home/library';
const SEEDED = '/home/.examples';

let kel = null;
let options = null;       // the module's settings, the module itself once it runs
let FS = null;            // the module's file system, from its start
let flag = null;          // the page's Stop flag, where memory can be shared
let channel = null;       // where the page answers while the worker waits on it
let blocking = false;     // in the middle of a command, waiting must block
let input = new Uint8Array(0);
let reader = null;        // { room, deliver } while the interpreter waits for input
let editing = null;       // { path, done } while it waits for the editor
const staged = new Map(); // files saved in the page, written by the next ed of them
const encoder = new TextEncoder();
const decoders = [new TextDecoder(), new TextDecoder()];
let pending = [];         // [stream, bytes[]] not yet posted
let lastPost = 0;
let tail = '';            // the end of the standard output posted so far

function emit(stream, byte) {
  if (byte === null || byte === undefined) return;
  const last = pending[pending.length - 1];
  if (last && last[0] === stream) last[1].push(byte);
  else pending.push([stream, [byte & 255]]);
  if (byte === 10 && Date.now() - lastPost > 50) flush();
}

function flush() {
  lastPost = Date.now();
  if (!pending.length) return;
  const pieces = pending.map(([stream, bytes]) =>
    [stream, decoders[stream].decode(new Uint8Array(bytes), { stream: true })]);
  pending = [];
  for (const [stream, text] of pieces) if (stream === 0) tail = (tail + text).slice(-4200);
  postMessage({ type: 'output', pieces });
}

function tree(path) {
  const names = FS.readdir(path).filter((n) => n !== '.' && n !== '..' && !n.startsWith('.')).sort();
  return names.map((name) => {
    const full = path + '/' + name;
    const dir = FS.isDir(FS.stat(full).mode);
    return { name, path: full, dir, children: dir ? tree(full) : undefined };
  });
}

function persist() {
  FS.syncfs(false, (err) => { if (err) postMessage({ type: 'note', text: 'Saving to browser storage failed: ' + err }); });
}

function copyTree(from, to) {
  if (!FS.analyzePath(to).exists) FS.mkdir(to);
  for (const name of FS.readdir(from)) {
    if (name === '.' || name === '..') continue;
    const src = from + '/' + name, dest = to + '/' + name;
    if (FS.isDir(FS.stat(src).mode)) copyTree(src, dest);
    else FS.writeFile(dest, FS.readFile(src));
  }
}

// The end of the session, which ends the worker's interpreter for good: the
// page starts a new one over the same files.
function ended(e) {
  if (e instanceof RangeError) {
    try { kel._fflush(0); } catch (ignored) { /* the output is as far as it got */ }
    flush();
    postMessage({ type: 'output', pieces: [[1, '\nStack overflow\n']] });
    postMessage({ type: 'ended', why: 'overflow' });
  } else if (e && e.name === 'ExitStatus') {
    flush();
    postMessage({ type: 'ended', why: 'exit', status: e.status });
  } else {
    flush();
    postMessage({ type: 'ended', why: String(e && e.stack || e) });
  }
}

// The interpreter's module, instantiated here so that it runs on engine
// stacks that can be suspended: the imports that wait (for input, for the
// editor, for a deeper stack segment) suspend the stack that called them
// when they give back a promise, and the session and each segment are
// entered through exports that give back a promise of their end.
const SUSPENDING = ['fd_read', 'kel_edit', 'kel_segment'];

function instantiate(imports, receive) {
  const lib = Object.assign({}, imports.env);
  for (const name of SUSPENDING) lib[name] = new WebAssembly.Suspending(lib[name]);
  WebAssembly.instantiateStreaming(fetch('kelweb.wasm', { credentials: 'same-origin' }),
    { env: lib, wasi_snapshot_preview1: lib }).then(({ instance, module }) => {
    const exports = Object.assign({}, instance.exports);
    exports.kel_main = WebAssembly.promising(instance.exports.kel_main);
    // kel_segment calls it straight, since the page's frames that a chain of
    // segments stacks up are few.
    options.applySegment = WebAssembly.promising(instance.exports.kel_apply_segment);
    receive({ exports }, module);
  }, (e) => postMessage({ type: 'ended', why: 'the interpreter could not be loaded: ' + e }));
  return {};
}

function take(room) {
  const n = Math.min(room, input.length);
  const bytes = input.subarray(0, n);
  input = input.slice(n);
  return bytes;
}

// Waits, blocked, until the page answers on the channel: { state, text }.
function askPage(msg) {
  flush();
  postMessage(msg);
  Atomics.wait(channel.control, 0, 0);
  const state = channel.control[0];
  const text = new TextDecoder().decode(channel.data.slice(0, channel.control[1]));
  Atomics.store(channel.control, 0, 0);
  postMessage({ type: 'busy' });
  return { state, text };
}

// "Do you wish to edit" is asked in the middle of an evaluation, which the
// worker cannot leave to wait for the page. Where memory is shared it waits
// blocked for the answer (and for the editor after a y); elsewhere the
// answer is n, and the file is opened in the page's editor to be put right
// and saved.
const QUESTION = /Do you wish to edit (.*) \? (Respond with y or n\n)*$/;

function answerNo(path, deliver) {
  postMessage({ type: 'output', pieces: [[0, 'n\n']] });
  tail = '';
  postMessage({ type: 'note', text: 'Answered n: the editor cannot open in the middle of a command here. ' +
    'The file is in the editor: put it right and Save.' });
  if (FS.analyzePath(path).exists) postMessage({ type: 'file', path, text: FS.readFile(path, { encoding: 'utf8' }) });
  deliver(encoder.encode('n\n'));
}

function readInput(room, deliver) {
  flush();
  const asked = QUESTION.exec(tail);
  blocking = !!asked && !!channel;
  if (asked && !channel) return answerNo(asked[1], deliver);
  if (input.length) return deliver(take(room));
  if (asked) {
    input = encoder.encode(askPage({ type: 'question' }).text);
    return deliver(take(room));
  }
  if (flag) Atomics.store(flag, 0, 0);  // a Stop pressed after the command ended is for nobody
  persist();
  reader = { room, deliver };
  postMessage({ type: 'waiting', tree: tree(START) });
}

function edit(path, done) {
  if (staged.has(path)) {
    FS.writeFile(path, staged.get(path));
    staged.delete(path);
    return done();
  }
  flush();
  const exists = FS.analyzePath(path).exists;
  if (blocking) {
    // after a y to the question: the editor's return is waited for blocked
    const text = exists ? FS.readFile(path, { encoding: 'utf8' }) : '';
    const reply = askPage({ type: 'edit', path, text, blocked: true });
    if (reply.state === 1) FS.writeFile(path, reply.text);
    return done();
  }
  editing = { path, done };
  postMessage({ type: 'edit', path, text: exists ? FS.readFile(path, { encoding: 'utf8' }) : '' });
}

function completions(before, word, continued) {
  const text = (s) => {
    const n = kel.lengthBytesUTF8(s) + 1;
    const p = kel._malloc(n);
    kel.stringToUTF8(s, p, n);
    return p;
  };
  const b = text(before), w = text(word);
  const list = kel.UTF8ToString(kel._kel_complete(b, w, continued ? 1 : 0));
  kel._free(b);
  kel._free(w);
  return list;
}

function start() {
  createKel(options = {
    preRun: [(m) => {
      FS = m.FS;
      m.FS.init(() => null, (c) => emit(0, c), (c) => emit(1, c));
      if (!m.FS.analyzePath(HOME).exists) m.FS.mkdir(HOME);
      m.FS.mount(m.FS.filesystems.IDBFS, {}, HOME);
      m.addRunDependency('files');
      m.FS.syncfs(true, () => {
        if (!m.FS.analyzePath(SEEDED).exists) {
          copyTree('/examples', START);
          m.FS.writeFile(SEEDED, '');
        }
        if (!m.FS.analyzePath(START).exists) m.FS.mkdir(START);
        m.FS.chdir(START);
        m.removeRunDependency('files');
      });
    }],
    readInput, edit,
    pollInterrupt: () => (flag ? Atomics.exchange(flag, 0, 0) : 0),
    instantiateWasm: instantiate,
  }).then((m) => {
    kel = m;
    postMessage({ type: 'ready', start: START, shared: !!flag });
    m._kel_main().then(ended, ended);
  });
}

onmessage = (e) => {
  const msg = e.data;
  switch (msg.type) {
    case 'init':
      flag = msg.flag ? new Int32Array(msg.flag) : null;
      channel = msg.channel ? { control: new Int32Array(msg.channel), data: new Uint8Array(msg.data) } : null;
      start();
      break;
    case 'input': {
      const bytes = encoder.encode(msg.text);
      const all = new Uint8Array(input.length + bytes.length);
      all.set(input);
      all.set(bytes, input.length);
      input = all;
      if (reader) {
        const r = reader;
        reader = null;
        postMessage({ type: 'busy' });
        r.deliver(take(r.room));
      }
      break;
    }
    case 'open': {
      const exists = FS.analyzePath(msg.path).exists;
      postMessage({ type: 'file', path: msg.path, text: exists ? FS.readFile(msg.path, { encoding: 'utf8' }) : '' });
      break;
    }
    case 'complete': {
      // Only between commands, when nothing of the interpreter is running.
      const text = reader ? completions(msg.before, msg.word, msg.continued) : '';
      postMessage({ type: 'completions', id: msg.id, list: text.split('\n').filter(Boolean) });
      break;
    }
    case 'stage':
      staged.set(msg.path, msg.text);
      break;
    case 'write':
      FS.writeFile(msg.path, msg.text);
      persist();
      if (reader) postMessage({ type: 'waiting', tree: tree(START) });
      break;
    case 'saved':
    case 'closed': {
      if (!editing || editing.path !== msg.path) break;
      if (msg.type === 'saved') FS.writeFile(msg.path, msg.text);
      const { done } = editing;
      editing = null;
      postMessage({ type: 'busy' });
      done();
      break;
    }
  }
};
