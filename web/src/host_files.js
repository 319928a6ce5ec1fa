// Appended to the module (--post-js): in node, the module's file system
// becomes the machine's, so that the core reads and writes real files with
// the paths it is given.

/** Makes the machine's file system the module's, from its root: every path
 * the module opens, creates, renames or lists is the machine's, /dev, /proc
 * and /sys included, and links are followed as the machine follows them.
 * Node's current folder and file creation mask become the module's.
 * watch, when given, is told of each file the module creates exclusively
 * (O_CREAT | O_EXCL: the temporaries of the core and of calcwrap):
 * watch.creating(path) before the file is created, watch.gone(path) once it
 * has been renamed or removed, or could not be created; path is absolute.
 * Node only; call it once before runHeadless. make() and earlierRun(), which
 * work in the module's own memory, throw afterwards. */
Module['useHostFiles'] = function (watch) {
  if (!ENVIRONMENT_IS_NODE) throw new Error('useHostFiles: the host files are there in node only');
  var fs = require('fs');

  // The in-memory root (and its /dev, /proc and /sys) gives way to the
  // machine's: a folder mounted over each of the root's folders would leave
  // the root's own files and links out of reach. The standard streams are
  // open already and stay the module's.
  FS.root = null;
  FS.mount(NODEFS, { root: '/' }, '/');

  // A link's target as the machine holds it: resolved by the module from
  // the link's folder, as the machine resolves it. (NODEFS gives it relative
  // to the mount's root, which sends relative and absolute targets astray.)
  NODEFS.node_ops.readlink = function (node) {
    try {
      return fs.readlinkSync(NODEFS.realPath(node));
    } catch (e) {
      if (!e.code) throw e;
      throw new FS.ErrnoError(NODEFS.convertNodeCode(e));
    }
  };

  if (watch) watchExclusiveCreation(watch);

  // make() clears and fills a folder of its own (/caisson), which would now
  // be the machine's.
  Module.make = function () {
    throw new Error('make() works in the module\'s own memory: not after useHostFiles()');
  };

  var here = process.cwd();
  try {
    FS.chdir(here);
  } catch (e) {
    throw new Error('cannot work in the current folder ' + here);
  }
  Module['setFileCreationMask'](process.umask());
};

var O_CREAT = 64;
var O_EXCL = 128;

function watchExclusiveCreation(watch) {
  var open = FS.open;
  var rename = FS.rename;
  var unlink = FS.unlink;
  FS.open = function (path, flags) {
    if (typeof path !== 'string' || typeof flags !== 'number' || (flags & (O_CREAT | O_EXCL)) !== (O_CREAT | O_EXCL)) {
      return open.apply(FS, arguments);
    }
    var full = PATH_FS.resolve(path);
    watch.creating(full);
    try {
      return open.apply(FS, arguments);
    } catch (e) {
      watch.gone(full);
      throw e;
    }
  };
  FS.rename = function (oldPath) {
    var done = rename.apply(FS, arguments);
    watch.gone(PATH_FS.resolve(oldPath));
    return done;
  };
  FS.unlink = function (path) {
    var done = unlink.apply(FS, arguments);
    watch.gone(PATH_FS.resolve(path));
    return done;
  };
}
