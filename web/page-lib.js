// The page build's links to its worker (web/site/worker.js): standard input
// is read without blocking the worker, by suspending the interpreter until
// the console sends a line; the editor suspends it likewise until the file
// is saved or closed; the Stop flag is looked at when the probe asks.
mergeInto(LibraryManager.library, {
  fd_read__deps: ['$SYSCALLS', '$FS', '$Asyncify'],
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
    return Asyncify.handleSleep(function (wakeUp) {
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

  kel_edit__deps: ['$Asyncify'],
  kel_edit__sig: 'ii',
  kel_edit: function (path) {
    var file = UTF8ToString(path);
    return Asyncify.handleSleep(function (wakeUp) {
      Module['edit'](file, function () { wakeUp(0); });
    });
  },

  kel_poll_interrupt__sig: 'i',
  kel_poll_interrupt: function () {
    return Module['pollInterrupt']();
  },
});
