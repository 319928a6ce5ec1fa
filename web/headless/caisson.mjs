#!/usr/bin/env node
// The headless entry: node caisson.mjs [--split] [--92] [-b BATCHFILE] DEST COLLECTION...
// writes what caisson-cli [--split] --wrap [-b BATCHFILE] writes, with the
// converter's core and calcwrap compiled to WebAssembly (site/caisson.js
// beside this file). --help says more.
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const createCaisson = require('./site/caisson.js');

const caisson = await createCaisson({
  // The module's own printing is not the report: nothing goes through it.
  print: (text) => process.stderr.write(text + '\n'),
  printErr: (text) => process.stderr.write(text + '\n'),
});
caisson.useHostFiles();
const run = caisson.runHeadless(process.argv.slice(2));
process.exitCode = run.status;
process.stdout.on('error', () => {
  process.stderr.write('caisson.mjs: cannot write the report to standard output\n');
  process.exitCode = 1;
});
// On a terminal the names show their invisible characters, as caisson-cli's do.
process.stdout.write(process.stdout.isTTY ? run.shownOut : run.out);
process.stderr.write(run.err);
