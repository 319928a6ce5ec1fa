// The headless entry against caisson-cli --wrap on the same collections,
// for each calculator and with a group file: the same files, byte for
// byte, the same report, messages and exit status.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import {
  caissonCli,
  collection,
  filesIn,
  run,
  runCalcwrap,
  runHeadless,
  temporaryFolder,
  webDir as builtWeb,
} from './collections.mjs';

// A collection of about size bytes: levels of 8 rows of 12 tiles.
const sized = (size, eol) => collection(Math.max(1, Math.floor(size / 190)), 8, { eol });

// The collections every case can list, in ../in.
const inputs = {
  'small.slc': collection(3),
  'lf.slc': collection(5, 6, { eol: '\n' }),
  'fits.slc': sized(60000),
  // Over 65536 bytes: skipped, or in split mode cut into parts.
  'large.slc': sized(200000),
  'large-lf.slc': sized(90000, '\n'),
  'empty.slc': Buffer.from('<SokobanLevels>\r\n</SokobanLevels>\r\n'),
  'nothing.slc': Buffer.alloc(0),
  'one-huge-level.slc': collection(1, 6000, { width: 14 }),
  // A right-to-left override: it reads "acls.txt.cls".
  'a\u202Eslc.txt.slc': collection(2),
  // Text level files: titles, notes, comments, counts, '|', stand-ins,
  // a solution, CR, a byte order mark; read by their content.
  'levels.txt': Buffer.from('\uFEFFCollection: Made up\r\n\r\nLevel 1\r\n#####\r\n#@$.#\r\n#####\r\nuuLLrr\r\n\r\n; two\r\n3#|#+#|3#\r\n--##\r\n--#*\r\n'),
  'cr.sok': Buffer.from('Title: one\r#####\r#@$.#\r#####\r'),
  'xml.txt': collection(2),
  'rows.slc': Buffer.from('####\n#@$.#\n####\n'),
  'notes-only.xsb': Buffer.from('Title: nothing\nAuthor: nobody\n'),
  // 70 KB of comments around small levels: converted, as its level text fits.
  'commented.txt': Buffer.from(`${';'.repeat(70000)}\n#####\n#@$.#\n#####\n`),
  // Counts: a short file whose level text is over 65512 bytes.
  'counted.xsb': Buffer.from('@99#|200#|200#|200#|200#|200#|200#|200#\n\n'.repeat(100)),
};

const cases = [
  { name: 'fitting, CR LF and LF', args: ['out', '../in/small.slc', '../in/lf.slc', '../in/fits.slc'] },
  { name: 'oversize is skipped', args: ['out', '../in/small.slc', '../in/large.slc', '../in/lf.slc'] },
  { name: 'split into parts', args: ['--split', 'out', '../in/large.slc', '../in/small.slc', '../in/large-lf.slc'] },
  { name: 'a level too large for a variable', args: ['--split', 'out', '../in/one-huge-level.slc', '../in/small.slc'] },
  {
    name: 'unreadable and no levels', args: ['out', '../in/missing.slc', '../in', '../in/empty.slc', '../in/nothing.slc', '../in/small.slc'],
    status: 3, err: 'caisson.mjs: cannot read ../in/missing.slc: No such file or directory\ncaisson.mjs: cannot read ../in: Is a directory\n',
  },
  { name: 'every one oversize: the --split hint', args: ['out', '../in/large.slc', '../in/large-lf.slc'], status: 3, err: 'caisson.mjs: --split would convert the oversize ones\n' },
  { name: 'batch file', args: ['-b', 'out/crates', '--split', 'out', '../in/large.slc', '../in/missing.slc', '../in/lf.slc'] },
  { name: 'no collections', args: ['out'] },
  { name: 'text level files, whatever their names', args: ['out', '../in/levels.txt', '../in/cr.sok', '../in/xml.txt', '../in/rows.slc', '../in/notes-only.xsb', '../in/commented.txt'] },
  { name: 'a text level file judged by its level text', args: ['out', '../in/counted.xsb', '../in/levels.txt'], status: 3, err: 'caisson.mjs: skipped ../in/counted.xsb: its level text is longer than 65512 bytes\n' },
  { name: 'a text level file split into parts', args: ['--split', 'out', '../in/counted.xsb', '../in/levels.txt'] },
  { name: 'options after the operands', args: ['out', '../in/small.slc', '--split', '-b', 'out/run.bat'] },
  { name: 'usage: no destination', args: [] },
  { name: 'usage: unknown option', args: ['--wrapped', 'out', '../in/small.slc'] },
  { name: 'usage: destination not a folder', args: ['../in/small.slc', '../in/lf.slc'] },
  { name: 'refused: a level text over a collection', args: ['out', 'out/crates00.txt'], setup: (dir) => fs.writeFileSync(path.join(dir, 'out/crates00.txt'), collection(1)) },
  { name: 'refused: the batch file over a collection', args: ['-b', 'out/keep', 'out', '../in/small.slc', 'out/keep.bat'], setup: (dir) => fs.writeFileSync(path.join(dir, 'out/keep.bat'), collection(1)) },
  { name: 'refused: more than 256 collections', args: ['out', ...Array(257).fill('../in/small.slc')] },
  { name: 'files of an earlier run stay', args: ['out', '../in/small.slc'], setup: (dir) => { for (const name of ['crates01.txt', 'crates01.89y', 'crates07.9xy']) fs.writeFileSync(path.join(dir, 'out', name), 'old'); } },
  {
    name: 'names with a right-to-left override: escaped in messages, bytes in the report',
    args: ['dest\u202E', '../in/a\u202Eslc.txt.slc', '../in/gone\u202E.slc'],
    setup: (dir) => { fs.mkdirSync(path.join(dir, 'dest\u202E')); fs.writeFileSync(path.join(dir, 'dest\u202E', 'crates05.txt'), 'old'); },
    err: 'dest\\u202E holds 1 file of an earlier run',
    out: Buffer.from('FileName : a\u202Eslc.txt.slc\n').toString('latin1'),
  },
  { name: 'a level text that cannot be written', args: ['out', '../in/small.slc', '../in/lf.slc'], setup: (dir) => fs.mkdirSync(path.join(dir, 'out/crates01.txt')) },
  { name: 'TI-92 Plus files', args: ['--calculator=92', '-b', 'out/crates', '--split', 'out', '../in/large.slc', '../in/small.slc'] },
  { name: 'TI-92 Plus files, the short form', args: ['out', '../in/small.slc', '--92'] },
  { name: 'the last calculator counts', args: ['--92', '--calculator=89', 'out', '../in/small.slc'] },
  { name: 'a group file', args: ['--group', 'all', '-b', 'out/crates', 'out', '../in/small.slc', '../in/lf.slc'] },
  { name: 'a TI-92 Plus group file', args: ['--92', '--split', '--group', 'levels.9xg', 'out', '../in/large.slc', '../in/missing.slc', '../in/lf.slc'] },
  { name: 'a group with two variables of one name', args: ['--group', 'all', 'out', ...Array(101).fill('../in/small.slc')], status: 1 },
  { name: 'refused: the group file over a collection', args: ['--group', 'all', 'out', '../in/small.slc', 'out/all.89g'], setup: (dir) => fs.writeFileSync(path.join(dir, 'out/all.89g'), collection(1)) },
  { name: 'usage: an unknown calculator', args: ['--calculator=93', 'out', '../in/small.slc'] },
  { name: 'usage: a group file in another folder', args: ['--group', '../all', 'out', '../in/small.slc'] },
];

const base = temporaryFolder('headless');
fs.mkdirSync(path.join(base, 'in'));
for (const [name, bytes] of Object.entries(inputs)) fs.writeFileSync(path.join(base, 'in', name), bytes);

// A folder beside ../in with an empty out/, for one program's run.
function workFolder(name, setup) {
  const dir = path.join(base, name);
  fs.mkdirSync(path.join(dir, 'out'), { recursive: true });
  if (setup) setup(dir);
  return dir;
}

// caisson-cli's messages, as the headless entry names itself.
const asHeadless = (text) => text.replaceAll('caisson-cli: ', 'caisson.mjs: ');

cases.forEach((c, i) => {
  test(c.name, () => {
    const cliDir = workFolder(`cli${i}`, c.setup);
    const webDir = workFolder(`web${i}`, c.setup);
    const expected = run(caissonCli, ['--wrap', ...c.args], cliDir);
    const actual = runHeadless(c.args, webDir);
    assert.equal(actual.status, expected.status, actual.err);
    assert.equal(actual.out, expected.out);
    if (c.name.startsWith('usage')) {
      // The first line says what is wrong; the usage line is the entry's own.
      assert.equal(actual.err.split('\n')[0], asHeadless(expected.err.split('\n')[0]));
    } else {
      assert.equal(actual.err, asHeadless(expected.err));
    }
    assert.deepEqual(filesIn(path.join(webDir, 'out')), filesIn(path.join(cliDir, 'out')));
    if (c.err) assert.ok(actual.err.includes(c.err), actual.err);
    if (c.status !== undefined) assert.equal(actual.status, c.status);
    if (c.out) assert.ok(actual.out.includes(c.out), actual.out);
  });
});

test('--92 makes the files calcwrap -92 makes of the same level texts', () => {
  const webDir = workFolder('web92');
  const alone = workFolder('alone92');
  const args = ['-b', 'out/crates', '--split', 'out', '../in/large.slc', '../in/missing.slc', '../in/small.slc'];
  const actual = runHeadless(['--92', ...args], webDir);
  assert.equal(actual.status, 3, actual.err); // missing.slc is skipped
  const files = filesIn(path.join(webDir, 'out'));
  const made = Object.keys(files).filter((name) => name.endsWith('.9xy'));
  assert.equal(made.length, 3);
  for (const name of made) {
    const stem = name.slice(0, -4);
    fs.writeFileSync(path.join(alone, 'out', `${stem}.txt`), files[`${stem}.txt`]);
    runCalcwrap(['-92', 'DAT', `${stem}.txt`, stem], path.join(alone, 'out'));
    assert.deepEqual(fs.readFileSync(path.join(alone, 'out', name)), files[name]);
  }
});

test('an existing file is replaced by a whole new one, its mode kept', () => {
  const webDir = workFolder('replace');
  const old = path.join(webDir, 'out/crates00.txt');
  fs.writeFileSync(old, 'old');
  fs.chmodSync(old, 0o640);
  const inode = fs.statSync(old).ino;
  const actual = runHeadless(['out', '../in/small.slc'], webDir);
  assert.equal(actual.status, 0, actual.err);
  const now = fs.statSync(old);
  assert.notEqual(now.ino, inode);
  assert.equal(now.mode & 0o777, 0o640);
  assert.deepEqual(Object.keys(filesIn(path.join(webDir, 'out'))), ['crates00.89y', 'crates00.txt']);
});

test('a report that cannot be written ends with status 1, as caisson-cli', () => {
  const statusOf = (program, args, cwd) => {
    const full = fs.openSync('/dev/full', 'w');
    try {
      const result = spawnSync(program, args, { cwd, stdio: ['ignore', full, 'pipe'], encoding: 'latin1' });
      return { status: result.status, err: result.stderr };
    } finally {
      fs.closeSync(full);
    }
  };
  const expected = statusOf(caissonCli, ['--wrap', 'out', '../in/small.slc'], workFolder('fullcli'));
  const actual = statusOf(process.execPath, [path.join(builtWeb, 'caisson.mjs'), 'out', '../in/small.slc'], workFolder('fullweb'));
  assert.equal(expected.status, 1);
  assert.deepEqual(actual, { status: 1, err: asHeadless(expected.err) });
});

// The machine's files everywhere: folders of a tmpfs under /dev, a run
// started in one, and links, absolute or relative, to collections and to
// the destination. Each case runs in a folder of its own for each program,
// made by setup(dir) and run from cwd(dir).
const shm = fs.existsSync('/dev/shm') ? fs.mkdtempSync('/dev/shm/caisson-web-headless-') : null;
if (shm) process.on('exit', () => fs.rmSync(shm, { recursive: true, force: true }));
const inShm = (dir) => path.join(shm, path.basename(dir));
const machineCases = [
  {
    name: 'a destination in /dev/shm',
    setup: (dir) => fs.mkdirSync(path.join(inShm(dir), 'out'), { recursive: true }),
    args: (dir) => [path.join(inShm(dir), 'out'), '../in/small.slc', '../in/lf.slc'],
    out: (dir) => path.join(inShm(dir), 'out'),
  },
  {
    name: 'collections in /dev/shm, in split mode',
    setup: (dir) => {
      fs.mkdirSync(inShm(dir));
      for (const name of ['small.slc', 'large.slc']) fs.copyFileSync(path.join(base, 'in', name), path.join(inShm(dir), name));
    },
    args: (dir) => ['--split', 'out', path.join(inShm(dir), 'large.slc'), path.join(inShm(dir), 'small.slc')],
  },
  {
    name: 'started in a folder of /dev/shm, relative paths and a batch file',
    setup: (dir) => {
      fs.mkdirSync(path.join(inShm(dir), 'out'), { recursive: true });
      fs.copyFileSync(path.join(base, 'in', 'small.slc'), path.join(inShm(dir), 'small.slc'));
    },
    cwd: (dir) => inShm(dir),
    args: () => ['-b', 'out/crates', 'out', 'small.slc', 'missing.slc'],
    out: (dir) => path.join(inShm(dir), 'out'),
    status: 3, // missing.slc is skipped
  },
  {
    name: 'links to collections and to the destination, absolute and relative',
    setup: (dir) => {
      fs.mkdirSync(path.join(dir, 'links'));
      fs.symlinkSync(path.join(base, 'in', 'small.slc'), path.join(dir, 'links', 'absolute.slc'));
      fs.symlinkSync('../../in/lf.slc', path.join(dir, 'links', 'relative.slc'));
      fs.symlinkSync('absolute.slc', path.join(dir, 'links', 'chained.slc'));
      fs.symlinkSync(path.join(dir, 'out'), path.join(dir, 'dest'));
    },
    args: () => ['dest', 'links/absolute.slc', 'links/relative.slc', 'links/chained.slc'],
  },
];
machineCases.forEach((c, i) => {
  test(`the machine's files: ${c.name}`, { skip: !shm && 'no /dev/shm' }, () => {
    const runIn = (dir, program) => {
      c.setup(dir);
      return program(c.args(dir), c.cwd ? c.cwd(dir) : dir);
    };
    const cliDir = workFolder(`machine-cli${i}`);
    const webDir = workFolder(`machine-web${i}`);
    const expected = runIn(cliDir, (args, cwd) => run(caissonCli, ['--wrap', ...args], cwd));
    const actual = runIn(webDir, runHeadless);
    assert.equal(expected.status, c.status ?? 0, expected.err);
    assert.deepEqual(actual, { ...expected, err: asHeadless(expected.err) });
    const outOf = (dir) => (c.out ? c.out(dir) : path.join(dir, 'out'));
    const files = filesIn(outOf(webDir));
    assert.ok(Object.keys(files).some((name) => name.endsWith('.89y')));
    assert.deepEqual(files, filesIn(outOf(cliDir)));
  });
});

test('a failure of its own is one line, never the module\'s code', () => {
  // Started in a folder that is then removed: there is no current folder.
  const dir = fs.mkdtempSync(path.join(base, 'removed-'));
  const result = spawnSync('/bin/sh', ['-c', 'cd "$1" && rmdir "$1" && exec "$2" "$3" out ../in/small.slc', 'sh', dir, process.execPath, path.join(builtWeb, 'caisson.mjs')], { encoding: 'latin1' });
  assert.equal(result.stdout, '');
  assert.match(result.stderr, /^caisson\.mjs: [^\n]{1,300}\n$/);
  assert.equal(result.status, 1);
});

// A signal while a temporary is being written: the entry removes it and
// ends by that signal, as caisson-cli does. A module preloaded into node
// (and so into its worker threads) holds the write into the nth temporary
// (the core's .caisson-…, calcwrap's .calcwrap-…) and names it in a file,
// so that the signal comes while the temporary is there.
const holdWrite = path.join(base, 'hold-write.cjs');
fs.writeFileSync(holdWrite, `
const fs = require('fs');
const path = require('path');
const { CAISSON_HOLD_NTH, CAISSON_HOLD_NAMED } = process.env;
const held = new Set();
let temporaries = 0;
const openSync = fs.openSync;
fs.openSync = function (file, ...rest) {
  const fd = openSync.call(this, file, ...rest);
  if (/^\\.(caisson|calcwrap)-/.test(path.basename(String(file))) && ++temporaries === Number(CAISSON_HOLD_NTH)) held.add(fd);
  return fd;
};
const writeSync = fs.writeSync;
fs.writeSync = function (fd, ...rest) {
  if (held.delete(fd)) {
    fs.writeFileSync(CAISSON_HOLD_NAMED, String(fd));
    Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 60000);
  }
  return writeSync.call(this, fd, ...rest);
};
`);

const signalCases = [
  { signal: 'SIGTERM', nth: 1, split: false }, // the first level text
  { signal: 'SIGINT', nth: 3, split: true },   // a level text after others
  { signal: 'SIGHUP', nth: 4, split: false },  // calcwrap's second calculator file
];
signalCases.forEach(({ signal, nth, split }) => {
  test(`${signal} while temporary ${nth} is written leaves no temporary and ends by ${signal}`, async () => {
    const dir = workFolder(`signal-${signal}`);
    const named = path.join(dir, 'held');
    const args = [...(split ? ['--split'] : []), 'out', '../in/fits.slc', '../in/large.slc', '../in/small.slc'];
    const child = spawn(process.execPath, ['--require', holdWrite, path.join(builtWeb, 'caisson.mjs'), ...args], {
      cwd: dir,
      env: { ...process.env, CAISSON_HOLD_NTH: String(nth), CAISSON_HOLD_NAMED: named },
      stdio: 'ignore',
    });
    const ended = new Promise((resolve) => child.on('exit', (code, by) => resolve({ code, by })));
    const out = path.join(dir, 'out');
    const temporaries = () => fs.readdirSync(out).filter((name) => name.startsWith('.'));
    for (let waited = 0; !fs.existsSync(named); waited += 20) {
      assert.ok(waited < 30000, 'the temporary was never written');
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    assert.equal(temporaries().length, 1);
    child.kill(signal);
    assert.deepEqual(await ended, { code: null, by: signal });
    assert.deepEqual(temporaries(), []);
  });
});
