// The headless entry against caisson-cli --wrap (and calcwrap -92 for
// --92) on the same collections: the same files, byte for byte, the same
// report, messages and exit status.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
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
};

const cases = [
  { name: 'fitting, CR LF and LF', args: ['out', '../in/small.slc', '../in/lf.slc', '../in/fits.slc'] },
  { name: 'oversize is skipped', args: ['out', '../in/small.slc', '../in/large.slc', '../in/lf.slc'] },
  { name: 'split into parts', args: ['--split', 'out', '../in/large.slc', '../in/small.slc', '../in/large-lf.slc'] },
  { name: 'a level too large for a variable', args: ['--split', 'out', '../in/one-huge-level.slc', '../in/small.slc'] },
  { name: 'unreadable and no levels', args: ['out', '../in/missing.slc', '../in', '../in/empty.slc', '../in/nothing.slc', '../in/small.slc'] },
  { name: 'batch file', args: ['-b', 'out/crates', '--split', 'out', '../in/large.slc', '../in/missing.slc', '../in/lf.slc'] },
  { name: 'no collections', args: ['out'] },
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
    if (c.out) assert.ok(actual.out.includes(c.out), actual.out);
  });
});

test('--92 makes the files calcwrap -92 makes of the same level texts', () => {
  const cliDir = workFolder('cli92');
  const webDir = workFolder('web92');
  const args = ['-b', 'out/crates', '--split', 'out', '../in/large.slc', '../in/missing.slc', '../in/small.slc'];
  const expected = run(caissonCli, ['--wrap', ...args], cliDir);
  const out = path.join(cliDir, 'out');
  for (const name of fs.readdirSync(out)) {
    if (!name.endsWith('.89y')) continue;
    fs.rmSync(path.join(out, name));
    const stem = name.slice(0, -4);
    runCalcwrap(['-92', 'DAT', `${stem}.txt`, stem], out);
  }
  const actual = runHeadless(['--92', ...args], webDir);
  assert.equal(actual.status, 0, actual.err);
  assert.equal(actual.out, expected.out.replaceAll(/(crates\d+)\.89y$/gm, '$1.9xy'));
  const files = filesIn(path.join(webDir, 'out'));
  assert.deepEqual(files, filesIn(out));
  assert.ok(Object.keys(files).some((name) => name.endsWith('.9xy')));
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
