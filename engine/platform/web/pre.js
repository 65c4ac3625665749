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
  Module.preRun = Module.preRun || [];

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

  // The later pack (app/web-files.txt: the second stage, the developer's scenes): fetched after
  // the first frame, or before the start when the page is asked for a scene (it may be in it).
  // Its files come into place all at once when it has come; a failed fetch is tried twice more,
  // then said on the page (the stage that needed it then fails to load and says so, and the
  // menu comes back). `told` is set once a load has failed for it: the next stage asked for
  // fetches it again (Module.hehuaFetchAgain, from platform/WebPage.cpp's arrived).
  var later = Module.hehuaLater = { state: 'waiting', loaded: 0, total: 0, tries: 0, data: null, told: false };
  Module.getPreloadedPackage = function (name) {
    if (name.indexOf('hehua-later.data') < 0 || !later.data) return null;
    var data = later.data;
    later.data = null;
    return data;
  };
  Module.hehuaFetchLater = function (done) {
    if (later.state !== 'waiting') return;
    later.state = 'fetching';
    var failed = function (why) {
      if (++later.tries < 3) {
        later.state = 'waiting';
        setTimeout(function () { Module.hehuaFetchLater(done); }, 2000);
        return;
      }
      later.state = 'failed';
      console.warn('later files: ' + why);
      later.said = 'The second stage could not be fetched (' + why + '): choose it again to try once more.';
      notice(later.said);
      if (done) done();
    };
    var xhr = new XMLHttpRequest();
    xhr.open('GET', 'hehua-later.data');
    xhr.responseType = 'arraybuffer';
    xhr.onprogress = function (e) { later.loaded = e.loaded; later.total = e.lengthComputable ? e.total : 0; };
    xhr.onerror = function () { failed('the network failed'); };
    xhr.onload = function () {
      if (xhr.status !== 200) return failed('the server answered ' + xhr.status);
      later.data = xhr.response;
      var script = document.createElement('script');
      script.src = 'hehua-later.js';
      script.onload = function () {
        later.state = 'there';
        var n = document.getElementById('notice');  // what the page said of a failed fetch is over
        if (n && later.said && n.textContent === later.said) n.style.display = 'none';
        if (done) done();
      };
      script.onerror = function () { later.data = null; failed('its script did not load'); };
      document.body.appendChild(script);
    };
    xhr.send();
  };
  Module.hehuaFetchAgain = function () {
    if (later.state !== 'failed') return;
    later.state = 'waiting';
    later.tries = 0;
    later.loaded = later.total = 0;
    later.told = false;
    Module.hehuaFetchLater();
  };
  if (args.indexOf('--scene') >= 0) {
    Module.preRun.push(function () {
      addRunDependency('later-files');
      Module.hehuaFetchLater(function () { removeRunDependency('later-files'); });
    });
  }

  // The text box over the game's input field (platform/WebPage.h, followTextField): a real input
  // of the page, so that a tap on it opens the phone's keyboard. See-through until focused.
  var box = null;
  var takeBox = function () {
    if (box) return box;
    box = document.getElementById('field');
    if (!box) return null;
    box.addEventListener('focus', function () { Module._hehua_text_focus(); });
    box.addEventListener('blur', function () { Module._hehua_text_end(); });
    box.addEventListener('input', function (e) {
      var kept = Module.ccall('hehua_text', 'string', ['string'], [box.value]);
      if (kept !== box.value && !e.isComposing) box.value = kept;  // cut to the field's limit
    });
    // Keys typed here are the text's, never the game's (no walking while a name is typed, and
    // no second copy of each letter from the game's own text input).
    ['keydown', 'keyup', 'keypress'].forEach(function (type) {
      box.addEventListener(type, function (e) {
        e.stopPropagation();
        if (type === 'keydown' && (e.key === 'Enter' || e.key === 'Escape') && !e.isComposing) {
          e.preventDefault();
          box.blur();
        }
      });
    });
    return box;
  };
  Module.hehuaField = function (shown, x, y, w, h, text, focused) {
    var b = takeBox();
    if (!b) return;
    if (!shown) {
      if (document.activeElement === b) b.blur();
      b.style.display = 'none';
      return;
    }
    var ratio = (Module.canvas.width / Module.canvas.clientWidth) || 1;
    b.style.left = (x / ratio) + 'px';
    b.style.top = (y / ratio) + 'px';
    b.style.width = (w / ratio) + 'px';
    b.style.height = (h / ratio) + 'px';
    b.style.fontSize = Math.max(12, Math.round(0.5 * h / ratio)) + 'px';
    b.style.display = 'block';
    var mine = document.activeElement === b;
    if (!mine && b.value !== text) b.value = text;
    if (focused && !mine) b.focus();        // focused from the game's side (a game controller)
    else if (!focused && mine) b.blur();    // the game ended the edit
  };

  // The back gesture (or the browser's back button) is the phone's back button: one history
  // entry is kept above the page, and leaving it taps Escape in the game.
  history.pushState({ hehua: true }, '');
  addEventListener('popstate', function () {
    history.pushState({ hehua: true }, '');
    if (Module._hehua_back) Module._hehua_back();
  });
})();
