// The page in headless chromium (bench/caisson-web-browser runs it):
//   node --experimental-websocket bench/caisson-web-browser.mjs WEB_DIR SETS_DIR RUNS
// opens WEB_DIR/site/index.html from disk RUNS times and prints the time
// until the list and buttons work (DOMContentLoaded) and until the converter
// is ready; then chooses every collection in SETS_DIR, turns on split mode
// and makes the calculator files into one zip RUNS times, printing the time
// from the click on Make to the finished download, and the time of the
// module's make() alone. While the collections are read and made, the
// longest task of the page's thread (the Long Tasks API: tasks over 50 ms;
// of the reading, those from the file input's change event on: the task in
// which the browser takes the chosen files is its own, told apart), and
// the time of one replan as the page makes it, each in a task of its own
// and up to the list laid out: an entry moved (Alt+Down, Alt+Up), split
// mode turned on or off, and an entry removed (Delete, then Undo; the next
// collection's pictures are laid out too).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { downloaded, launch } from '../web/tests/browser.mjs';

const [webDir, setsDir, runsText = '5'] = process.argv.slice(2);
const runs = Number(runsText);
const sets = fs.readdirSync(setsDir).sort().map((name) => path.join(path.resolve(setsDir), name));
const downloads = fs.mkdtempSync(path.join(path.dirname(path.resolve(setsDir)), 'downloads-'));
const { browser, page } = await launch({ downloadFolder: downloads });
const index = path.resolve(webDir, 'site', 'index.html');
const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mean = values.reduce((s, v) => s + v, 0) / values.length;
  const ms = (v) => v.toFixed(v < 100 ? 1 : 0);
  return `median ${ms(sorted[sorted.length >> 1])} ms, mean ${ms(mean)}, min ${ms(sorted[0])}, max ${ms(sorted.at(-1))} (${values.length} runs)`;
};
// Every task of the page's thread over 50 ms, from the page's start, and
// when the file input's change event came.
await page.send('Page.addScriptToEvaluateOnNewDocument', { source: `
  window.caissonLongTasks = [];
  new PerformanceObserver((list) => { for (const e of list.getEntries()) window.caissonLongTasks.push([e.startTime, e.duration]); })
    .observe({ type: 'longtask', buffered: true });
  document.addEventListener('change', () => { window.caissonChosenAt = performance.now(); }, true);` });
const described = (tasks) => (tasks.length
  ? `${tasks.length} ${tasks.length === 1 ? 'task' : 'tasks'} over 50 ms, the longest ${Math.max(...tasks).toFixed(0)} ms`
  : 'no task over 50 ms');
const longest = async () => described(await page.evaluate('window.caissonLongTasks.splice(0).map(([, d]) => d)'));
try {
  const usable = [];
  const ready = [];
  for (let i = 0; i < runs; i++) {
    await page.open(index);
    await page.waitFor('document.documentElement.dataset.ready === "true"');
    const timing = await page.evaluate(`(() => {
      const n = performance.getEntriesByType('navigation')[0];
      return { usable: n.domContentLoadedEventEnd, ready: performance.getEntriesByName('caisson ready')[0].startTime };
    })()`);
    usable.push(timing.usable);
    ready.push(timing.ready);
  }
  console.log(`page usable (list and buttons) after opening from disk: ${stats(usable)}`);
  console.log(`converter ready: ${stats(ready)}`);

  await page.evaluate('window.caissonLongTasks.splice(0)');
  await page.chooseFiles('#open-input', sets);
  await page.waitFor(`document.querySelectorAll('#list li').length === ${sets.length}
    && !/Reading/.test(document.getElementById('status').textContent)`, 120000);
  await new Promise((resolve) => setTimeout(resolve, 500)); // the last tasks' pictures and entries
  const { chosenAt, tasks } = await page.evaluate(`({ chosenAt: window.caissonChosenAt, tasks: window.caissonLongTasks.splice(0) })`);
  const taking = tasks.filter(([at]) => at < chosenAt).map(([, d]) => d);
  console.log(`reading ${sets.length} collections: ${described(tasks.filter(([at]) => at >= chosenAt).map(([, d]) => d))}`
    + ` (the browser taking the chosen files: ${taking.length ? taking.map((d) => `${d.toFixed(0)} ms`).join(', ') : 'no task over 50 ms'})`);
  // One edit a task, timed from the event to the list laid out.
  const replan = (what) => page.evaluate(`(async () => {
    const list = document.getElementById('list');
    const key = (key, altKey = false) => list.dispatchEvent(new KeyboardEvent('keydown', { key, altKey, bubbles: true }));
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    list.focus();
    key('Home');
    await frame();
    const ms = [];
    for (let i = 0; i < ${2 * runs}; i++) {
      await frame();
      const start = performance.now();
      if ('${what}' === 'split') document.getElementById('split').click();
      else if ('${what}' === 'move') key(i % 2 ? 'ArrowUp' : 'ArrowDown', true);
      else key('Delete');
      list.getBoundingClientRect();
      ms.push(performance.now() - start);
      if ('${what}' === 'remove') {
        await frame();
        document.getElementById('undo').click();
        key('Home');
      }
    }
    return ms;
  })()`);
  console.log(`one replan, the list laid out: an entry moved: ${stats(await replan('move'))}`);
  console.log(`  split mode turned on or off: ${stats(await replan('split'))}`);
  console.log(`  an entry removed, the next one's pictures laid out too: ${stats(await replan('remove'))}`);
  console.log(`  while replanned: ${await longest()}`);
  if (await page.evaluate(`document.getElementById('split').checked`)) await page.evaluate(`document.getElementById('split').click()`);
  await page.evaluate(`document.getElementById('split').click()`);
  await page.evaluate('window.caissonLongTasks.splice(0)');
  await page.evaluate(`document.querySelector('input[name="save"][value="zip"]').click()`);
  const whole = [];
  const make = [];
  for (let i = 0; i < runs; i++) {
    const folder = path.join(downloads, String(i));
    fs.mkdirSync(folder);
    await browser.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
    const start = Date.now();
    await page.evaluate(`document.getElementById('make').click()`);
    const zip = await downloaded(folder, 'crates.zip', 300000);
    whole.push(Date.now() - start);
    if (i === 0) {
      const listing = spawnSync('python3', ['-c', 'import sys, zipfile; print(len(zipfile.ZipFile(sys.argv[1]).namelist()))', zip], { encoding: 'utf8' });
      console.log(`the zip holds ${listing.stdout.trim()} files`);
    }
    make.push(await page.evaluate(`performance.getEntriesByName('caisson make').at(-1).duration`));
  }
  await new Promise((resolve) => setTimeout(resolve, 200));
  console.log(`${sets.length} collections, split mode, Make to a downloaded zip: ${stats(whole)}`);
  console.log(`  while made: ${await longest()}`);
  console.log(`  of which the module's make(): ${stats(make)}`);
} finally {
  await browser.close();
  fs.rmSync(downloads, { recursive: true, force: true });
}
