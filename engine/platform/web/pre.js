// The page's side of the platform module (linked with --pre-js): the save folder in the
// browser's storage, written through after saves and on leaving; the query string as the game's
// arguments; the back gesture as the phone's back button.
var Module = typeof Module !== 'undefined' ? Module : {};
(function () {
  // "?scene=Level1&verbose" is "--scene Level1 --verbose".
  var args = [];
  new URLSearchParams(location.search).forEach(function (value, key) {
    args.push('--' + key);
    if (value !== '') args.push(value);
  });
  Module.arguments = args;

  var notice = function (text) {
    if (Module.hehuaNotice) Module.hehuaNotice(text); else console.warn(text);
  };
  var refusedSaid = false;
  var refused = function (why) {
    Module.hehuaStorage = 'refused';
    if (refusedSaid) return;
    refusedSaid = true;
    console.warn('storage: ' + why);
    notice('This browser window keeps no saved progress (' + why + '): the game plays, but what you win is gone when the page closes.');
  };

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir('/save');
    Module.hehuaStorage = 'unknown';
    if (typeof indexedDB === 'undefined' || !indexedDB) {
      refused('no storage in this window');
      return;
    }
    FS.mount(IDBFS, {}, '/save');
    addRunDependency('save-folder');
    var answered = false;
    var answer = function (err) {
      if (answered) return;
      answered = true;
      if (err) refused(String(err && err.message || err));
      else Module.hehuaStorage = 'kept';
      removeRunDependency('save-folder');
    };
    // A private window may never answer: the game does not wait for it.
    setTimeout(function () { answer('the storage does not answer'); }, 4000);
    try { FS.syncfs(true, answer); } catch (e) { answer(e); }
  });

  // Writes the save folder to the browser's storage; one write at a time, the last asked for
  // always made.
  var writing = false, again = false;
  Module.hehuaPersist = function () {
    if (Module.hehuaStorage !== 'kept') return;
    if (writing) { again = true; return; }
    writing = true;
    FS.syncfs(false, function (err) {
      writing = false;
      if (err) refused('the storage is full or refuses writes: ' + String(err && err.message || err));
      else Module.hehuaWrites = (Module.hehuaWrites || 0) + 1;
      if (again) { again = false; Module.hehuaPersist(); }
      else if (Module.hehuaPersisted) Module.hehuaPersisted();
    });
  };
  addEventListener('pagehide', function () { Module.hehuaPersist(); });

  // The back gesture (or the browser's back button) is the phone's back button: one history
  // entry is kept above the page, and leaving it taps Escape in the game.
  history.pushState({ hehua: true }, '');
  addEventListener('popstate', function () {
    history.pushState({ hehua: true }, '');
    if (Module._hehua_back) Module._hehua_back();
  });
})();
