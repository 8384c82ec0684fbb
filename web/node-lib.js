// The node build's links to its first thread (web/node-stack.js): the
// keyboard interrupts it counted are taken when the probe looks, and at
// once after each read of standard input, as a signal would have been
// counted while the interpreter waited for it.
mergeInto(LibraryManager.library, {
  kel_poll_interrupt__sig: 'i',
  kel_poll_interrupt: function () {
    return Atomics.exchange(globalThis.kelInterrupts, 0, 0);
  },

  fd_read__deps: ['$SYSCALLS', '$FS', 'kel_poll_interrupt'],
  fd_read__sig: 'iiiii',
  fd_read: function (fd, iov, iovcnt, pnum) {
    try {
      var stream = SYSCALLS.getStreamFromFD(fd);
      HEAP32[pnum >> 2] = SYSCALLS.doReadv(stream, iov, iovcnt);
    } catch (e) {
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return e.errno;
    }
    if (fd === 0) _kel_count_interrupts(_kel_poll_interrupt());
    return 0;
  },
});
