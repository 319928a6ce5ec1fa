// Appended to the module (--post-js): in node, the module's file system
// becomes the machine's, so that the core reads and writes real files with
// the paths it is given.

/** Mounts each folder at the root of the machine's file system at the same
 * path in the module's file system, and makes node's current folder the
 * module's. Node only; call it once before runHeadless. */
Module['useHostFiles'] = function () {
  if (!ENVIRONMENT_IS_NODE) throw new Error('useHostFiles: the host files are there in node only');
  var fs = require('fs');
  fs.readdirSync('/').forEach(function (name) {
    // The module keeps its own devices.
    if (name === 'dev' || name === 'proc' || name === 'sys') return;
    var at = '/' + name;
    try {
      if (!fs.statSync(at).isDirectory()) return;
    } catch (e) {
      return;
    }
    try {
      FS.mkdir(at);
    } catch (e) {
      // There already, as /tmp and /home are.
    }
    FS.mount(NODEFS, { root: at }, at);
  });
  FS.chdir(process.cwd());
  Module['setFileCreationMask'](process.umask());
};
