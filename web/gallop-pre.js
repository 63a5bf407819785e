// The game module's side of the page (web/index.html): its command line, the save folder kept in the
// browser's storage, and the copy of that folder after every save.
var gallopQuery = typeof location !== "undefined" ? new URLSearchParams(location.search) : new URLSearchParams();
Module["arguments"] = Module["arguments"] || ["--data-dir", "/save", "--assets", "/assets"].concat(
  gallopQuery.get("log") === "json" ? ["--log-json"] : []);

// The save folder is read back from the browser's storage before main runs, so the game opens its store
// with what the last visit saved.
Module["preRun"] = [].concat(Module["preRun"] || []);
Module["preRun"].push(function () {
  FS.mkdir("/save");
  FS.mount(IDBFS, {}, "/save");
  addRunDependency("gallop-save-folder");
  FS.syncfs(true, function (err) {
    if (err) console.warn("gallop: the saved game could not be read from browser storage: " + err);
    removeRunDependency("gallop-save-folder");
  });
});

// Called by the game after each save reaches its file. One copy runs at a time; a save made during a copy
// is copied right after it, so the last one always lands.
var gallopSaveCopying = false;
var gallopSaveAgain = false;
Module["gallopSaveFlushed"] = function () {
  if (gallopSaveCopying) {
    gallopSaveAgain = true;
    return;
  }
  gallopSaveCopying = true;
  FS.syncfs(false, function (err) {
    gallopSaveCopying = false;
    Module["gallopSaveCopies"] = (Module["gallopSaveCopies"] || 0) + 1;
    if (err) console.warn("gallop: the save could not be copied to browser storage: " + err);
    if (Module["onSaveCopied"]) Module["onSaveCopied"](err);
    if (gallopSaveAgain) {
      gallopSaveAgain = false;
      Module["gallopSaveFlushed"]();
    }
  });
};
