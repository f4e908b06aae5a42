// The page's half of the web host. The page passes `terminal` when it creates the program:
// write(bytes), read(into) -> count, wait(timeoutMs, wakeUp) and exit(code); and `program`,
// the name of the program to run.
mergeInto(LibraryManager.library, {
  qav_web_write: function (data, size) {
    // A copy: the terminal may parse it after the program has reused the memory.
    Module['terminal'].write(HEAPU8.slice(data, data + size));
  },
  qav_web_read: function (into, max) {
    return Module['terminal'].read(HEAPU8.subarray(into, into + max));
  },
  qav_web_wait: function (timeout) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['terminal'].wait(timeout, function () { wakeUp(0); });
    });
  },
  qav_web_local_time: function (fields) {
    var now = new Date();
    HEAP32.set([now.getFullYear(), now.getMonth() + 1, now.getDate(), now.getHours(),
                now.getMinutes(), now.getSeconds(), Math.floor(now.getMilliseconds() / 10)],
               fields >> 2);
  },
  qav_web_program: function (into, max) {
    var name = String(Module['program']);
    var n = Math.min(name.length, max);
    for (var i = 0; i < n; ++i) HEAPU8[into + i] = name.charCodeAt(i) & 0xff;
    return n;
  },
  qav_web_exit: function (code) {
    Module['terminal'].exit(code);
    // A sleep that nothing ends: the program stops without unwinding through an exception.
    return Asyncify.handleSleep(function () {});
  },
});
