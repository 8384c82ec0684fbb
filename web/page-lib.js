// The page build's links to its worker (web/site/worker.js). The worker
// enters the interpreter on an engine stack that can be suspended: waiting
// for a line of standard input, for the editor's return, or for a deeper
// stack segment, the import gives back a promise and the interpreter goes
// on once it settles; an answer at hand is given back at once. The Stop
// flag is looked at when the probe asks.
mergeInto(LibraryManager.library, {
  $kelWait: function (start) {
    var now = true, result;
    var resume = null;
    start(function (value) {
      if (now) result = value;
      else resume(value);
    });
    now = false;
    if (result !== undefined) return result;
    return new Promise(function (resolve) { resume = resolve; });
  },

  fd_read__deps: ['$SYSCALLS', '$FS', '$kelWait'],
  fd_read__sig: 'iiiii',
  fd_read: function (fd, iov, iovcnt, pnum) {
    if (fd !== 0) {
      try {
        var stream = SYSCALLS.getStreamFromFD(fd);
        HEAP32[pnum >> 2] = SYSCALLS.doReadv(stream, iov, iovcnt);
        return 0;
      } catch (e) {
        if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
        return e.errno;
      }
    }
    var room = 0;
    for (var i = 0; i < iovcnt; i++) room += HEAP32[(iov + i * 8 + 4) >> 2];
    return kelWait(function (wakeUp) {
      Module['readInput'](room, function (bytes) {
        var done = 0;
        for (var i = 0; i < iovcnt && done < bytes.length; i++) {
          var ptr = HEAP32[(iov + i * 8) >> 2];
          var len = HEAP32[(iov + i * 8 + 4) >> 2];
          var k = Math.min(len, bytes.length - done);
          HEAPU8.set(bytes.subarray(done, done + k), ptr);
          done += k;
        }
        HEAP32[pnum >> 2] = done;
        wakeUp(0);
      });
    });
  },

  kel_edit__deps: ['$kelWait'],
  kel_edit__sig: 'ii',
  kel_edit: function (path) {
    var file = UTF8ToString(path);
    return kelWait(function (wakeUp) {
      Module['edit'](file, function () { wakeUp(0); });
    });
  },

  kel_segment__sig: 'vii',
  kel_segment: function (node, x) {
    return Promise.resolve().then(function () { return Module['applySegment'](node, x); });
  },

  kel_poll_interrupt__sig: 'i',
  kel_poll_interrupt: function () {
    return Module['pollInterrupt']();
  },
});
