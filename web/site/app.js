// The playground page: a console on the interpreter's worker, the tree of
// the browser's files, and an editor with FP colouring. Nothing runs,
// saves or deletes unless the user asks: a share link only fills the editor.
'use strict';
const $ = (id) => document.getElementById(id);
const TOUR = [
  'show <<1,2,3>,<6,5,4>> : ip ;', 'show 5 : fact ;', 'show <3,1,4,1,5,9,2,6> : sort ;',
  'show <12,18> : gcd ;', 'show <1,2,3> : EACH [id, id] | * END ;', 'show <7,2> : [+, -, *, %, div, mod] ;',
  'show <1,a> : EACH add1 END ;', 'trace on strrev ;', 'show abc : strrev ;', 'trace off strrev ;',
];
const SHARE_KEY = '#def=';

let worker = null;
let flag = null;           // shared Stop flag where the page is cross-origin isolated
let channel = null;        // shared memory the worker waits on in the middle of a command
let blocked = false;       // the worker waits on the channel (a question, or ed from one)
let start = '/home/library';
let busy = true;
let waiting = false;
let outputSinceInput = false;
let fresh = true;          // the next line typed begins a command
let tail = '';             // the end of what the console shows, to see a prompt
const history = [];
let historyAt = 0;
let stopTimer = null;
let sentAt = 0;            // when the last line went to the interpreter
let completing = 0;        // the Tab whose completions are awaited
const BREAKS = ' \t\n,[]()|;:#^@';
let file = null;           // { path, ed } the editor holds; ed: an `ed` waits for it

function show(text, kind) {
  if (!text) return;
  const target = $('text');
  if (kind) {
    const span = document.createElement('span');
    span.className = kind;
    span.textContent = text;
    target.append(span);
  } else {
    target.append(text);
  }
  tail = (tail + text).slice(-8);
  $('screen').scrollTop = $('screen').scrollHeight;
}

function note(text) {
  $('note').textContent = text;
  $('note').hidden = !text;
}

function setBusy(value) {
  busy = value;
  $('stop').disabled = !value;
  if (value) {
    $('status').textContent = 'running…';
  } else {
    clearTimeout(stopTimer);
    const took = sentAt ? ' (' + Math.round(performance.now() - sentAt) + ' ms)' : '';
    $('status').textContent = 'ready' + took;
  }
}

function startWorker(reason) {
  if (worker) worker.terminate();
  if (reason) show('\n[' + reason + ']\n', 'info');
  waiting = false;
  fresh = true;
  setBusy(true);
  $('prompt').textContent = '';
  worker = new Worker('worker.js');
  worker.onmessage = (e) => receive(e.data);
  blocked = false;
  if (channel) Atomics.store(channel.control, 0, 0);
  worker.postMessage({ type: 'init', flag: flag ? flag.buffer : null,
    channel: channel ? channel.control.buffer : null, data: channel ? channel.data.buffer : null });
}

function receive(msg) {
  switch (msg.type) {
    case 'ready':
      start = msg.start;
      break;
    case 'output':
      for (const [stream, text] of msg.pieces) {
        show(text, stream ? 'err' : '');
        if (text) outputSinceInput = true;
      }
      if (tail.endsWith('kel> ')) fresh = true;
      break;
    case 'waiting':
      setBusy(false);
      sentAt = 0;
      waiting = true;
      renderTree(msg.tree);
      $('prompt').textContent = outputSinceInput ? '' : fresh ? 'kel> ' : '...> ';
      fitLine();
      break;
    case 'busy':
      setBusy(true);
      break;
    case 'question':
      blocked = true;
      setBusy(false);
      waiting = true;
      $('prompt').textContent = '';
      fitLine();
      break;
    case 'edit':
      blocked = !!msg.blocked;
      openEditor(msg.path, msg.text, true);
      setBusy(false);
      $('status').textContent = 'editing ' + msg.path + ': Save or Close to go on';
      break;
    case 'file':
      openEditor(msg.path, msg.text, false);
      break;
    case 'note':
      note(msg.text);
      break;
    case 'completions':
      if (msg.id === completing) complete(msg.list);
      break;
    case 'ended':
      if (msg.why === 'exit') startWorker('The interpreter ended; a new one has started over the same files.');
      else if (msg.why === 'overflow') startWorker('A new interpreter has started over the same files.');
      else startWorker('The interpreter failed (' + msg.why + '); a new one has started over the same files.');
      break;
  }
}

function send(line) {
  show($('prompt').textContent + line + '\n');
  if (line.trim()) {
    fresh = false;
    history.push(line);
  }
  historyAt = history.length;
  outputSinceInput = false;
  $('prompt').textContent = '';
  waiting = false;
  sentAt = performance.now();
  setBusy(true);
  if (blocked) answer(1, line + '\n');
  else worker.postMessage({ type: 'input', text: line + '\n' });
}

// Hands a waiting worker its answer: 1 with a line or a saved file, 2 for
// an editor closed unsaved.
function answer(state, text) {
  blocked = false;
  const bytes = new TextEncoder().encode(text).slice(0, channel.data.length);
  channel.data.set(bytes);
  Atomics.store(channel.control, 1, bytes.length);
  Atomics.store(channel.control, 0, state);
  Atomics.notify(channel.control, 0);
}

function stop() {
  if (!busy) return;
  if (flag) {
    Atomics.store(flag, 0, 1);
    // A command that never reaches a point where it looks is stopped the other way.
    clearTimeout(stopTimer);
    stopTimer = setTimeout(() => { if (busy) restartToStop(); }, 3000);
  } else {
    restartToStop();
  }
}

function restartToStop() {
  startWorker('Stopped: the page is not cross-origin isolated, so the interpreter was replaced ' +
    'to stop the command. Your files are kept; trace settings and depth start afresh.');
}

function fitLine() {
  const line = $('line');
  const room = $('screen').clientWidth - line.offsetLeft - 12;
  line.style.width = Math.max(room, 60) + 'px';
  $('screen').scrollTop = $('screen').scrollHeight;
}

$('line').addEventListener('keydown', (e) => {
  const line = $('line');
  if (e.key === 'Enter') {
    e.preventDefault();
    send(line.value);
    line.value = '';
  } else if (e.key === 'c' && e.ctrlKey) {
    if (line.selectionStart !== line.selectionEnd) return;  // copying
    e.preventDefault();
    if (busy) return stop();
    show($('prompt').textContent + line.value + '^C\n');
    line.value = '';
  } else if (e.key === 'Tab') {
    e.preventDefault();
    if (busy || !waiting) return;
    const upTo = line.value.slice(0, line.selectionStart);
    let start = upTo.length;
    while (start > 0 && !BREAKS.includes(upTo[start - 1])) start--;
    worker.postMessage({ type: 'complete', id: ++completing, before: upTo.slice(0, start),
      word: upTo.slice(start), continued: !fresh });
  } else if (e.key === 'ArrowUp' && historyAt > 0) {
    e.preventDefault();
    line.value = history[--historyAt];
  } else if (e.key === 'ArrowDown' && historyAt < history.length) {
    e.preventDefault();
    historyAt++;
    line.value = historyAt < history.length ? history[historyAt] : '';
  }
});
// Tab: one completion is put in with a blank after it (none after a
// directory's "/"); several put in what they share and are listed.
function complete(list) {
  const line = $('line');
  const upTo = line.value.slice(0, line.selectionStart), rest = line.value.slice(line.selectionStart);
  let start = upTo.length;
  while (start > 0 && !BREAKS.includes(upTo[start - 1])) start--;
  if (!list.length) return;
  let common = list[0];
  for (const m of list) while (!m.startsWith(common)) common = common.slice(0, -1);
  const word = list.length === 1 ? common + (common.endsWith('/') ? '' : ' ') : common;
  line.value = upTo.slice(0, start) + word + rest;
  line.selectionStart = line.selectionEnd = start + word.length;
  note(list.length > 1 ? list.join('  ') : '');
}

$('screen').addEventListener('click', () => { if (!getSelection().toString()) $('line').focus(); });
$('stop').onclick = stop;
window.addEventListener('resize', fitLine);

// A command from the page (tour, save) goes in only at a fresh prompt.
function runCommand(text) {
  if (busy || !waiting || !fresh || file && file.ed) {
    note('Finish or stop the running command first.');
    return false;
  }
  note('');
  send(text);
  return true;
}

for (const command of TOUR) {
  const b = document.createElement('button');
  b.textContent = command;
  b.onclick = () => runCommand(command);
  $('tour').append(b);
}

function renderTree(entries) {
  const build = (list) => {
    const ul = document.createElement('ul');
    for (const entry of list) {
      const li = document.createElement('li');
      li.textContent = entry.name;
      if (entry.dir) {
        li.className = 'dir';
        li.append(build(entry.children));
      } else {
        li.className = 'file' + (entry.name === '%IMPORT' ? ' imports' : '');
        li.title = entry.path;
        li.onclick = () => worker.postMessage({ type: 'open', path: entry.path });
      }
      ul.append(li);
    }
    return ul;
  };
  $('tree').replaceChildren(...build(entries).childNodes);
}

// The editor.
function colour() {
  fpHighlight($('colour'), $('source').value);
  $('colour').scrollTop = $('source').scrollTop;
}
$('source').addEventListener('input', colour);
$('source').addEventListener('scroll', () => { $('colour').scrollTop = $('source').scrollTop; });

function openEditor(path, text, ed) {
  if (file && file.ed && !ed) return note('Save or close the file the ed command is waiting for first.');
  file = { path, ed };
  $('source').value = text;
  $('source').disabled = false;
  $('save').disabled = $('close').disabled = $('share').disabled = false;
  $('editing').textContent = path + (ed ? ' (ed waits)' : '');
  $('link').hidden = true;
  colour();
  $('source').focus();
}

function closeEditor() {
  file = null;
  $('source').value = '';
  $('source').disabled = true;
  $('save').disabled = $('close').disabled = $('share').disabled = true;
  $('editing').textContent = 'No file';
  colour();
}

// The name an `ed` of a file takes: its path below the start directory,
// with the full function name its definition gives when that fits the file.
function edName(path, text) {
  const rel = path.slice(start.length + 1);
  const slash = rel.lastIndexOf('/');
  const dir = rel.slice(0, slash + 1), base = rel.slice(slash + 1);
  const def = /^\s*DEF\s+([A-Za-z][A-Za-z0-9]*)/.exec(text);
  return dir + (def && def[1].slice(0, 8) === base ? def[1] : base);
}

$('save').onclick = () => {
  if (!file) return;
  const text = $('source').value;
  if (file.ed) {
    if (blocked) answer(1, text);
    else worker.postMessage({ type: 'saved', path: file.path, text });
    setBusy(true);
    return closeEditor();
  }
  const rel = file.path.startsWith(start + '/') ? file.path.slice(start.length + 1) : null;
  if (rel === '%IMPORT' || (rel && !rel.endsWith('%IMPORT'))) {
    // Saved through ed, so that the definition is read again as after an editor.
    if (busy || !waiting || !fresh) return note('Finish or stop the running command first.');
    worker.postMessage({ type: 'stage', path: file.path, text });
    runCommand('ed ' + (rel === '%IMPORT' ? '%IMPORT' : edName(file.path, text)));
  } else {
    worker.postMessage({ type: 'write', path: file.path, text });
  }
};
$('close').onclick = () => {
  if (file && file.ed && blocked) answer(2, '');
  else if (file && file.ed) worker.postMessage({ type: 'closed', path: file.path });
  closeEditor();
};
$('new').onclick = () => {
  const name = prompt('Name of the new function');
  if (!name) return;
  if (!/^[A-Za-z][A-Za-z0-9]*$/.test(name)) return note('A function name is letters and digits, starting with a letter.');
  openEditor(start + '/' + name.slice(0, 8), 'DEF ' + name + ' AS ;\n', false);
};
$('share').onclick = () => {
  const link = location.href.split('#')[0] + SHARE_KEY + encodeURIComponent($('source').value);
  $('link').value = link;
  $('link').hidden = false;
  $('link').select();
  if (navigator.clipboard) navigator.clipboard.writeText(link).catch(() => {});
};

$('reset').onclick = () => {
  if (!confirm('Put the example library back as it came? Your own functions go.')) return;
  worker.terminate();
  worker = null;
  const request = indexedDB.deleteDatabase('/home');
  request.onsuccess = request.onerror = request.onblocked = () =>
    startWorker('The examples are back as they came; a new interpreter has started.');
};

// A followed share link fills the editor with its definition and nothing more.
function openShared() {
  if (!location.hash.startsWith(SHARE_KEY)) return;
  let text;
  try {
    text = decodeURIComponent(location.hash.slice(SHARE_KEY.length));
  } catch (e) {
    return note('The shared link is damaged.');
  }
  const def = /^\s*DEF\s+([A-Za-z][A-Za-z0-9]*)/.exec(text);
  openEditor(start + '/' + (def ? def[1].slice(0, 8) : 'shared'), text, false);
  note('A shared definition is in the editor. Nothing has been run or saved: Save keeps it.');
}

if (self.crossOriginIsolated) {
  flag = new Int32Array(new SharedArrayBuffer(4));
  channel = { control: new Int32Array(new SharedArrayBuffer(8)), data: new Uint8Array(new SharedArrayBuffer(1 << 20)) };
}
startWorker();
openShared();
