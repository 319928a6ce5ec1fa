// Collections made up for the web tests, and the programs they run.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// The built site and headless entry (scripts/build-web DIR), caisson-cli and
// calcwrap: given by ctest in the environment.
export const webDir = process.env.CAISSON_WEB_DIR;
export const caissonCli = process.env.CAISSON_CLI;
export const calcwrap = process.env.CALCWRAP;

// A collection as level editors write it: levels of rows rows each, row r
// of level k made of a few tiles and k's letter so that levels differ; eol
// is the line end ('\r\n' or '\n').
export function collection(levels, rows = 8, { eol = '\r\n', width = 12 } = {}) {
  let text = `<?xml version="1.0" encoding="ISO-8859-1"?>${eol}<SokobanLevels>${eol}`;
  text += `  <Title>Made up</Title>${eol}  <LevelCollection>${eol}`;
  for (let k = 0; k < levels; k++) {
    text += `    <Level Id="${k + 1}" Width="${width}" Height="${rows}">${eol}`;
    for (let r = 0; r < rows; r++) {
      const row = ('#@$.* +' + String.fromCharCode(65 + (k % 26))).repeat(width).slice(0, width - (r % 3));
      text += `      <L>${row}</L>${eol}`;
    }
    text += `    </Level>${eol}`;
  }
  return Buffer.from(text + `  </LevelCollection>${eol}</SokobanLevels>${eol}`, 'latin1');
}

// A folder of its own for one test, removed when the process ends.
export function temporaryFolder(name) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), `caisson-web-${name}-`));
  process.on('exit', () => fs.rmSync(folder, { recursive: true, force: true }));
  return folder;
}

// Every file under folder: relative name -> bytes (folders as null).
export function filesIn(folder) {
  const files = {};
  for (const name of fs.readdirSync(folder).sort()) {
    const full = path.join(folder, name);
    files[name] = fs.statSync(full).isDirectory() ? null : fs.readFileSync(full);
  }
  return files;
}

export function run(program, args, cwd) {
  const result = spawnSync(program, args, { cwd, encoding: 'latin1' });
  if (result.error) throw result.error;
  return { status: result.status, out: result.stdout, err: result.stderr };
}

export function runHeadless(args, cwd) {
  return run(process.execPath, [path.join(webDir, 'caisson.mjs'), ...args], cwd);
}

export function runCalcwrap(args, cwd) {
  execFileSync(calcwrap, args, { cwd, stdio: 'ignore' });
}
