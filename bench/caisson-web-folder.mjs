// Saving into a picked folder against downloading one zip, in headless
// chromium (bench/caisson-web-browser runs it):
//   node --experimental-websocket bench/caisson-web-folder.mjs WEB_DIR SETS_DIR COUNT RUNS
// serves WEB_DIR/site, chooses the first COUNT collections of SETS_DIR and
// makes their calculator files RUNS times each way: into a folder (the
// browser's private storage stands in for the picked folder, emptied before
// each run) and into crates.zip. Prints, for each, the time from the click on
// Make to the files saved, and the page's own measure of the saving alone
// (performance entry 'caisson save': writing the files, or making and
// handing over the zip), and the longest task of the page's thread.
import fs from 'node:fs';
import path from 'node:path';

import { downloaded, launch, serve } from '../web/tests/browser.mjs';

const [webDir, setsDir, countText = '61', runsText = '5'] = process.argv.slice(2);
const count = Number(countText);
const runs = Number(runsText);
const sets = fs.readdirSync(setsDir).sort().slice(0, count).map((name) => path.join(path.resolve(setsDir), name));
const downloads = fs.mkdtempSync(path.join(path.dirname(path.resolve(setsDir)), 'downloads-'));
const server = await serve(path.resolve(webDir, 'site'));
const { browser, page } = await launch({ downloadFolder: downloads });
const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mean = values.reduce((s, v) => s + v, 0) / values.length;
  return `mean ${mean.toFixed(0)} ms, min ${sorted[0].toFixed(0)}, max ${sorted.at(-1).toFixed(0)} (${values.length} runs)`;
};
try {
  await page.send('Page.addScriptToEvaluateOnNewDocument', { source: `
    window.caissonLongTasks = [];
    new PerformanceObserver((list) => { for (const e of list.getEntries()) window.caissonLongTasks.push(e.duration); })
      .observe({ type: 'longtask', buffered: true });
    window.showDirectoryPicker = async () => (await navigator.storage.getDirectory()).getDirectoryHandle('picked', { create: true });` });
  await page.goto(server.url);
  await page.waitFor('document.documentElement.dataset.ready === "true"');
  await page.chooseFiles('#open-input', sets);
  await page.waitFor(`document.querySelectorAll('#list li').length === ${sets.length}`, 120000);
  const longest = () => page.evaluate(`(() => {
    const tasks = window.caissonLongTasks.splice(0);
    return tasks.length ? \`\${tasks.length} tasks over 50 ms, the longest \${Math.max(...tasks).toFixed(0)} ms\` : 'no task over 50 ms';
  })()`);
  // (A page of before 'caisson save' has no such entry.)
  const saved = () => page.evaluate(`performance.getEntriesByName('caisson save').at(-1)?.duration ?? null`);
  for (const way of ['folder', 'zip']) {
    await page.evaluate(`document.querySelector('input[name="save"][value="${way}"]').click()`);
    const whole = [];
    const saving = [];
    let files = 0;
    await page.evaluate('window.caissonLongTasks.splice(0)');
    for (let i = 0; i < runs; i++) {
      if (way === 'folder') {
        await page.evaluate(`(async () => {
          const root = await navigator.storage.getDirectory();
          await root.removeEntry('picked', { recursive: true }).catch(() => {});
        })()`);
        await page.evaluate(`document.getElementById('status').textContent = ''`);
        const start = Date.now();
        await page.evaluate(`document.getElementById('make').click()`);
        await page.waitFor(`/ saved in picked\\.$/.test(document.getElementById('status').textContent)`, 300000);
        whole.push(Date.now() - start);
        files = await page.evaluate(`parseInt(document.getElementById('status').textContent, 10)`);
      } else {
        const folder = path.join(downloads, String(i));
        fs.mkdirSync(folder);
        await browser.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
        const start = Date.now();
        await page.evaluate(`document.getElementById('make').click()`);
        await downloaded(folder, 'crates.zip', 300000);
        whole.push(Date.now() - start);
      }
      const save = await saved();
      if (save !== null) saving.push(save);
    }
    console.log(`${sets.length} collections${files ? ` (${files} files)` : ''}, Make ${way === 'folder' ? 'into a folder' : 'to a downloaded zip'}: ${stats(whole)}`);
    if (saving.length) console.log(`  of which saving: ${stats(saving)}`);
    console.log(`  ${await longest()}`);
  }
} finally {
  await browser.close();
  await server.close();
  fs.rmSync(downloads, { recursive: true, force: true });
}
