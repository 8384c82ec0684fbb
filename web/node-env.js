// The program sees the environment node was started with, as a native
// program would, and none of the loader's stand-in settings.
Module['preRun'] = [function () {
  for (var key of ['USER', 'LOGNAME', 'PATH', 'PWD', 'HOME', 'LANG', '_']) ENV[key] = undefined;
  Object.assign(ENV, process.env);
}];

// Runaway recursion exhausts the engine's call stack before the module's
// own: it ends the program as on the console, with what was printed so far
// flushed, "Stack overflow" and status 255.
Module['quit'] = function (status, thrown) {
  if (thrown instanceof RangeError) {
    try { _fflush(0); } catch (e) { /* output already lost */ }
    process.stderr.write('\nStack overflow\n');
    status = 255;
  } else if (!(thrown instanceof ExitStatus)) {
    process.stderr.write(String(thrown && thrown.stack || thrown) + '\n');
  }
  process.exit(status);
};
