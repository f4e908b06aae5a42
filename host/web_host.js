// The page's half of the web host. The page passes `screen` when it creates the program:
// draw(text, attributes, changedRows, cursorRow, cursorColumn, cursorShape, bells),
// readKey() -> key, wait(timeoutMs, wakeUp), exit(code) and pointerTargets(entries, anyKey),
// entries as [{ row, first, last, number }] (rows and columns from 1); and `program`, the name
// of the program to run.
mergeInto(LibraryManager.library, {
  qav_web_draw: function (text, attributes, changed, row, column, shape, bells) {
    // Views into the program's memory, read before this call returns.
    Module['screen'].draw(HEAPU16.subarray(text >> 1, (text >> 1) + 2000),
                          HEAPU8.subarray(attributes, attributes + 2000),
                          changed, row, column, shape, bells);
  },
  qav_web_read_key: function () {
    return Module['screen'].readKey();
  },
  qav_web_wait: function (timeout) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['screen'].wait(timeout, function () { wakeUp(0); });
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
  qav_web_pointer_targets: function (fields, count, anyKey) {
    var entries = [];
    for (var i = 0; i < count; ++i) {
      var at = (fields >> 2) + 4 * i;
      entries.push({ row: HEAP32[at], first: HEAP32[at + 1], last: HEAP32[at + 2],
                     number: HEAP32[at + 3] });
    }
    Module['screen'].pointerTargets(entries, anyKey !== 0);
  },
  qav_web_exit: function (code) {
    Module['screen'].exit(code);
    // A sleep that nothing ends: the program stops without unwinding through an exception.
    return Asyncify.handleSleep(function () {});
  },
});
