// The command-line build runs in a thread of its own whose stack is large
// enough for deep recursion, as the console's interpreter thread is; the
// first thread waits for it, counts keyboard interrupts (SIGINT) in memory
// both share, and passes its exit status on.
const threads = require('worker_threads');
if (threads.isMainThread) {
  const interrupts = new Int32Array(new SharedArrayBuffer(4));
  process.on('SIGINT', () => Atomics.add(interrupts, 0, 1));
  const worker = new threads.Worker(__filename, {
    argv: process.argv.slice(2),
    workerData: { interrupts: interrupts.buffer },
    env: threads.SHARE_ENV,
    stdin: false, stdout: false, stderr: false,
    resourceLimits: { stackSizeMb: 1024 },
  });
  worker.on('exit', (code) => process.exit(code));
  worker.on('error', (e) => { console.error(e); process.exit(70); });
  return;
}
globalThis.kelInterrupts = new Int32Array(threads.workerData.interrupts);

// A thread may not change the process's directory: it keeps its own, and
// every relative path is resolved against it before it reaches the host.
(() => {
  const fs = require('fs');
  const path = require('path');
  let cwd = process.cwd();
  const resolve = (p) => (typeof p === 'string' && !path.isAbsolute(p) ? path.resolve(cwd, p) : p);
  const pathArgs = { renameSync: [0, 1], linkSync: [0, 1], symlinkSync: [1] };
  for (const name of Object.keys(fs)) {
    if (!name.endsWith('Sync') || typeof fs[name] !== 'function') continue;
    const original = fs[name];
    const positions = pathArgs[name] || [0];
    fs[name] = function (...args) {
      for (const i of positions) args[i] = resolve(args[i]);
      return original.apply(this, args);
    };
  }
  // The loader drops O_NONBLOCK, with which a named pipe opens at once
  // rather than waiting for a writer.
  const openSync = fs.openSync;
  fs.openSync = function (file, flags, mode) {
    try {
      if (typeof flags === 'number' && fs.statSync(file).isFIFO()) flags |= fs.constants.O_NONBLOCK;
    } catch (e) {
      // a file that cannot be looked at is for the opening to report
    }
    return openSync.call(this, file, flags, mode);
  };
  {
  }
  process.cwd = () => cwd;
  process.chdir = (dir) => {
    const target = path.resolve(cwd, dir);
    if (!fs.statSync(target).isDirectory()) {
      const e = new Error('not a directory');
      e.code = 'ENOTDIR';
      throw e;
    }
    fs.accessSync(target, fs.constants.X_OK);
    cwd = target;
  };
})();
