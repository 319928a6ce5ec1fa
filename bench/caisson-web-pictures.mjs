// The page's level pictures in headless chromium:
//   node --experimental-websocket bench/caisson-web-pictures.mjs WEB_DIR [STEPS]
// opens WEB_DIR/site/index.html from disk, lists a collection of 60 × 60
// levels and one of 400 × 400 levels, opens a level large and steps through
// them STEPS times (20 by default), printing how long one step takes, the
// picture drawn and its pixels read back (so that the drawing is done, not
// only queued). Also how long the thumbnails of the 400 × 400 levels take.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launch } from '../web/tests/browser.mjs';

const [webDir, stepsText = '20'] = process.argv.slice(2);
const steps = Number(stepsText);
const index = path.resolve(webDir, 'site', 'index.html');

// A level of every kind of tile, walled round: sides × sides.
function level(sides) {
  const rows = ['#'.repeat(sides)];
  const inside = ' .$*@+#-x';
  for (let r = 1; r < sides - 1; r++) {
    let row = '#';
    for (let c = 1; c < sides - 1; c++) row += inside[(r * 7 + c * 3) % inside.length];
    rows.push(`${row}#`);
  }
  rows.push('#'.repeat(sides));
  return rows;
}
const slc = (levels) => Buffer.from('<?xml version="1.0" encoding="ISO-8859-1"?>\r\n<SokobanLevels>\r\n'
  + '  <Title>Bench</Title>\r\n  <LevelCollection>\r\n'
  + levels.map((rows, k) => `    <Level Id="${k + 1}">\r\n${rows.map((r) => `      <L>${r}</L>\r\n`).join('')}    </Level>\r\n`).join('')
  + '  </LevelCollection>\r\n</SokobanLevels>\r\n', 'latin1');

const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'caisson-pictures-'));
const files = { 'sixty.slc': slc(Array(10).fill(level(60))), 'large.slc': slc(Array(4).fill(level(400))) };
for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(folder, name), bytes);

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mean = values.reduce((s, v) => s + v, 0) / values.length;
  return `mean ${mean.toFixed(1)} ms, median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)}, max ${sorted.at(-1).toFixed(1)} (${values.length})`;
};

const { browser, page } = await launch();
try {
  await page.open(index);
  await page.waitFor('document.documentElement.dataset.ready === "true"');
  await page.chooseFiles('#open-input', Object.keys(files).map((name) => path.join(folder, name)));
  await page.waitFor(`document.querySelectorAll('#list li').length === 2`, 60000);

  // Steps through the selected collection's levels in the large view.
  const stepping = async () => {
    await page.evaluate(`document.querySelector('.picture[data-level="0"]').click()`);
    return page.evaluate(`(() => {
      const dialog = document.getElementById('level-dialog');
      const canvas = document.getElementById('level-canvas');
      const ms = [];
      for (let i = 0; i < ${steps}; i++) {
        const key = i % 4 < 2 ? 'ArrowRight' : 'ArrowLeft';
        const start = performance.now();
        dialog.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
        canvas.getContext('2d').getImageData(0, 0, 1, 1);
        ms.push(performance.now() - start);
      }
      dialog.close();
      return { ms, width: canvas.width, height: canvas.height };
    })()`);
  };
  const thumbnails = async (n) => {
    const start = Date.now();
    await page.evaluate(`document.querySelector('#list li:nth-child(${n})').click()`);
    await page.waitFor(`document.querySelectorAll('.picture').length > 0 && [...document.querySelectorAll('.picture')].every((p) => p.dataset.painted)`, 60000);
    return Date.now() - start;
  };

  const sixtyThumbnails = await thumbnails(1);
  const sixty = await stepping();
  console.log(`10 levels of 60 × 60, their thumbnails shown: ${sixtyThumbnails} ms`);
  console.log(`a 60 × 60 level large (${sixty.width} × ${sixty.height} pixels), one step: ${stats(sixty.ms)}`);
  const largeThumbnails = await thumbnails(2);
  const large = await stepping();
  console.log(`4 levels of 400 × 400, their thumbnails shown: ${largeThumbnails} ms`);
  console.log(`a 400 × 400 level large (${large.width} × ${large.height} pixels), one step: ${stats(large.ms)}`);
} finally {
  await browser.close();
  fs.rmSync(folder, { recursive: true, force: true });
}
