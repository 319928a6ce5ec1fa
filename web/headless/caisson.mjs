#!/usr/bin/env node
// The headless entry: node caisson.mjs [--split] [--92] [-b BATCHFILE] DEST COLLECTION...
// writes what caisson-cli [--split] --wrap [-b BATCHFILE] writes, with the
// converter's core and calcwrap compiled to WebAssembly (site/caisson.js
// beside this file). --help says more.
//
// The run is a worker thread's: a WebAssembly call cannot be interrupted,
// so this thread stays free for the termination signals. The worker records
// the files it is creating exclusively (the temporaries) in memory shared
// with this thread; on SIGTERM, SIGINT or SIGHUP this thread stops the
// worker, removes them and ends by the same signal, as caisson-cli does.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import { Worker, isMainThread, parentPort, workerData } from 'node:worker_threads';

const PROGRAM = 'caisson.mjs';
const SIGNALS = ['SIGTERM', 'SIGINT', 'SIGHUP'];

// One line for a failure of this script or of the module, never their code.
const complaint = (error) => `${PROGRAM}: ${error && error.message ? error.message : String(error)}\n`;

// The paths of the files the worker is creating, shared with this thread:
// a JSON list in one of two slots and a header that names the slot (or
// none). The worker fills the slot not named, then names it, so that a
// worker stopped at any point leaves the last whole list.
const SLOT_BYTES = 1 << 16;
class PendingFiles {
  static buffer() {
    return new SharedArrayBuffer(12 + 2 * SLOT_BYTES);
  }
  constructor(shared) {
    this.header = new Int32Array(shared, 0, 3); // slot named + 1 (0: none), each slot's length
    this.bytes = new Uint8Array(shared, 12);
    this.paths = new Set();
  }
  creating(path) {
    this.paths.add(path);
    this.publish();
  }
  gone(path) {
    if (this.paths.delete(path)) this.publish();
  }
  publish() {
    const slot = Atomics.load(this.header, 0) === 1 ? 1 : 0;
    let text = new TextEncoder().encode(JSON.stringify([...this.paths]));
    // Too many to hold (never with one file at a time): the newest stay.
    while (text.length > SLOT_BYTES) {
      this.paths.delete(this.paths.values().next().value);
      text = new TextEncoder().encode(JSON.stringify([...this.paths]));
    }
    this.bytes.set(text, slot * SLOT_BYTES);
    Atomics.store(this.header, 1 + slot, text.length);
    Atomics.store(this.header, 0, slot + 1);
  }
  read() {
    const named = Atomics.load(this.header, 0);
    if (named === 0) return [];
    const slot = named - 1;
    const length = Atomics.load(this.header, 1 + slot);
    const start = slot * SLOT_BYTES;
    return JSON.parse(new TextDecoder().decode(this.bytes.slice(start, start + length)));
  }
}

async function runInWorker() {
  const { args, shared } = workerData;
  try {
    const require = createRequire(import.meta.url);
    const createCaisson = require('./site/caisson.js');
    const caisson = await createCaisson({
      // The module's own printing is not the report: nothing goes through it.
      print: (text) => process.stderr.write(text + '\n'),
      printErr: (text) => process.stderr.write(text + '\n'),
    });
    caisson.useHostFiles(new PendingFiles(shared));
    parentPort.postMessage({ run: caisson.runHeadless(args) });
  } catch (error) {
    parentPort.postMessage({ failure: complaint(error) });
  }
}

function main() {
  process.on('uncaughtException', (error) => {
    process.stderr.write(complaint(error));
    process.exit(1);
  });
  const shared = PendingFiles.buffer();
  const pending = new PendingFiles(shared);
  const worker = new Worker(new URL(import.meta.url), {
    workerData: { args: process.argv.slice(2), shared },
  });

  let ending = false;
  const endBy = async (signal) => {
    if (ending) return;
    ending = true;
    await worker.terminate().catch(() => {});
    for (const path of pending.read()) {
      try {
        fs.unlinkSync(path);
      } catch {
        // Gone already.
      }
    }
    for (const name of SIGNALS) process.removeAllListeners(name);
    process.kill(process.pid, signal);
    // Should the signal not end it, the shell's status for one.
    setTimeout(() => process.exit(128 + os.constants.signals[signal]), 1000).unref();
  };
  for (const signal of SIGNALS) process.on(signal, endBy);

  let answered = false;
  worker.on('message', ({ run, failure }) => {
    answered = true;
    if (failure) {
      process.stderr.write(failure);
      process.exitCode = 1;
      return;
    }
    process.exitCode = run.status;
    process.stdout.on('error', () => {
      process.stderr.write(`${PROGRAM}: cannot write the report to standard output\n`);
      process.exitCode = 1;
    });
    // On a terminal the names show their invisible characters, as caisson-cli's do.
    process.stdout.write(process.stdout.isTTY ? run.shownOut : run.out);
    process.stderr.write(run.err);
  });
  worker.on('error', (error) => {
    answered = true;
    process.stderr.write(complaint(error));
    process.exitCode = 1;
  });
  worker.on('exit', () => {
    if (answered || ending) return;
    process.stderr.write(`${PROGRAM}: the run ended without an answer\n`);
    process.exitCode = 1;
  });
}

if (isMainThread) main();
else await runInWorker();
