// Runs inside the game's module before main: the persistent settings folder on IndexedDB,
// the copy to IndexedDB after each write, the command line, and the page's hooks.
(function () {
  var DATA_DIR = '/data';

  Module.arguments = Module.arguments || [];
  Module.arguments.push('--data-dir', DATA_DIR);
  // A few options may come from the address (?seed=7&mute=1&autoplay=1); nothing else does.
  var query = new URLSearchParams(typeof location !== 'undefined' ? location.search : '');
  var seed = query.get('seed');
  if (seed !== null && /^[0-9]{1,19}$/.test(seed)) Module.arguments.push('--seed', seed);
  if (query.get('mute') === '1') Module.arguments.push('--mute');
  if (query.get('autoplay') === '1') Module.arguments.push('--autoplay');

  // The stored settings are read from IndexedDB before main opens them.
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir(DATA_DIR);
    FS.mount(IDBFS, {}, DATA_DIR);
    addRunDependency('sc-storage');
    FS.syncfs(true, function (err) {
      if (err) console.error('prefs: cannot read the stored settings from IndexedDB: ' + err);
      removeRunDependency('sc-storage');
    });
  });

  // Copies run one at a time; writes during a copy are picked up by one more copy after it.
  var sync = { running: false, again: false, requested: 0, done: 0, failures: 0 };
  function runSync() {
    sync.running = true;
    var upTo = sync.requested;
    FS.syncfs(false, function (err) {
      sync.running = false;
      if (err) {
        sync.failures++;
        console.error('prefs: cannot save the settings to IndexedDB: ' + err);
      } else {
        sync.done = upTo;
      }
      if (sync.again) {
        sync.again = false;
        runSync();
      }
    });
  }
  Module.scSyncStorage = function () {
    sync.requested++;
    if (sync.running) sync.again = true;
    else runSync();
  };
  // True when every write so far is in IndexedDB.
  Module.scStorageSynced = function () {
    return !sync.running && sync.done === sync.requested;
  };
  // Writes handed to IndexedDB so far (one per committed write of the settings store).
  Module.scStorageWrites = function () {
    return sync.requested;
  };
  // Hidden or leaving: the game pauses at once (and saves), then one last copy if needed
  // (a page being closed may or may not let it finish).
  if (typeof window !== 'undefined') {
    var hidden = false;
    var setHidden = function (now) {
      if (now === hidden || !Module._sc_web_visibility || !runtimeInitialized) return;
      hidden = now;
      Module._sc_web_visibility(now ? 1 : 0);
      if (now && !Module.scStorageSynced() && !sync.running) runSync();
    };
    document.addEventListener('visibilitychange', function () { setHidden(document.hidden); });
    window.addEventListener('pagehide', function () { setHidden(true); });
    window.addEventListener('pageshow', function () { setHidden(document.hidden); });
  }

  // Browsers start audio suspended until a user activation, and a touch activates only
  // when it ends (touchstart does not count), so SDL's resume on touchstart alone fails on
  // phones. Resume on every activating event until the audio runs.
  if (typeof window !== 'undefined') {
    var unlockEvents = ['touchend', 'pointerup', 'mousedown', 'keydown'];
    var unlockAudio = function () {
      var ctx = Module.SDL2 && Module.SDL2.audioContext;
      if (!ctx) return;
      if (ctx.state === 'suspended') ctx.resume();
      if (ctx.state === 'running') {
        unlockEvents.forEach(function (e) { window.removeEventListener(e, unlockAudio, true); });
      }
    };
    unlockEvents.forEach(function (e) { window.addEventListener(e, unlockAudio, true); });
  }

  // The run report of the game as an object (frames, scenes, log counts...).
  Module.scReport = function () {
    return JSON.parse(UTF8ToString(Module._sc_web_report()));
  };
  // An integer of the settings store, e.g. Module.scPrefInt('CurrentMoneyInt', 0).
  Module.scPrefInt = function (key, def) {
    return Module.ccall('sc_web_pref_int', 'number', ['string', 'number'], [key, def || 0]);
  };
  Module.scSetPrefInt = function (key, value) {
    Module.ccall('sc_web_set_pref_int', null, ['string', 'number'], [key, value]);
  };
})();
