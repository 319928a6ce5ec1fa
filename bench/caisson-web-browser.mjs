// The page in headless chromium (bench/caisson-web-browser runs it):
//   node --experimental-websocket bench/caisson-web-browser.mjs WEB_DIR SETS_DIR RUNS
// opens WEB_DIR/site/index.html from disk RUNS times and prints the time
// until the list and buttons work (DOMContentLoaded) and until the converter
// is ready; then chooses every collection in SETS_DIR, turns on split mode
// and makes the calculator files into one zip RUNS times, printing the time
// from the click on Make to the finished download, and the time of the
// module's make() alone. While the collections are read and made, the
// longest task of the page's thread (the Long Tasks API: tasks over 50 ms),
// and the time of one replan (split mode turned on and off, the list drawn
// anew each time).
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
  return `mean ${mean.toFixed(0)} ms, min ${sorted[0].toFixed(0)}, max ${sorted.at(-1).toFixed(0)} (${values.length} runs)`;
};
// Every task of the page's thread over 50 ms, from the page's start.
await page.send('Page.addScriptToEvaluateOnNewDocument', { source: `
  window.caissonLongTasks = [];
  new PerformanceObserver((list) => { for (const e of list.getEntries()) window.caissonLongTasks.push(e.duration); })
    .observe({ type: 'longtask', buffered: true });` });
const longest = async () => page.evaluate(`(() => {
  const tasks = window.caissonLongTasks.splice(0);
  return tasks.length ? \`\${tasks.length} tasks over 50 ms, the longest \${Math.max(...tasks).toFixed(0)} ms\` : 'no task over 50 ms';
})()`);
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
  await page.waitFor(`document.querySelectorAll('#list li').length === ${sets.length}`, 120000);
  await new Promise((resolve) => setTimeout(resolve, 200)); // the last task's entry
  console.log(`reading ${sets.length} collections: ${await longest()}`);
  const replans = await page.evaluate(`(() => {
    const ms = [];
    for (let i = 0; i < ${2 * runs}; i++) {
      const start = performance.now();
      document.getElementById('split').click();
      ms.push(performance.now() - start);
    }
    return ms;
  })()`);
  console.log(`one replan (split mode on or off, the list drawn): ${stats(replans)}`);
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
