// The page in a real browser (Debian's chromium, headless), opened from
// file://: collections chosen through its file input or dropped, the list as the plan
// gives it, split mode, Make calculator files downloading one zip whose files
// are caisson-cli's, a large collection's first pictures, a level large,
// and the whole way to Make by keyboard alone.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { downloaded, launch, serve, unzip } from './browser.mjs';
import { caissonCli, collection, filesIn, run, temporaryFolder, webDir } from './collections.mjs';

const page_ = path.join(webDir, 'site', 'index.html');
const base = temporaryFolder('page');
const inFolder = path.join(base, 'in');
fs.mkdirSync(inFolder);
const collections = {
  'large.slc': collection(1052), // oversize; 2 parts in split mode
  'small.slc': collection(3, 4, { eol: '\n' }),
  'empty.slc': Buffer.from('<SokobanLevels/>\r\n'),
  'odd.slc': Buffer.from(collection(2).toString('latin1').replace('<L>#@', '<L>#@%'), 'latin1'),
  'many.slc': collection(2000, 5, { width: 8 }),
  'levels.sok': Buffer.from('Title: one\r\n#####\r\n#@$.#\r\n#####\r\n\r\n2#|#+#|2#\r\n'),
};
// Levels copied as text, pasted into the page.
const pastedLevels = ';copied\n  ####\n--#@$.#\n  ####\nrrLL\n';
for (const [name, bytes] of Object.entries(collections)) fs.writeFileSync(path.join(inFolder, name), bytes);
const chosen = (names) => names.map((name) => path.join(inFolder, name));

let browser;
let page;
let downloads;
let downloadCount = 0;

before(async () => {
  downloads = path.join(base, 'downloads');
  fs.mkdirSync(downloads);
  ({ browser, page } = await launch({ downloadFolder: downloads }));
});
after(async () => browser && browser.close());

async function openPage() {
  await page.open(page_);
  await page.waitFor('document.documentElement.dataset.ready === "true"');
}

// Each entry of the list as it reads: number, name, details.
const listed = () => page.evaluate(`[...document.querySelectorAll('#list li')].map((li) =>
  [...li.children].map((c) => c.textContent))`);

// The file the page downloads next, named name, when start has run.
async function nextDownload(name, start) {
  const folder = path.join(downloads, String(++downloadCount));
  fs.mkdirSync(folder);
  await browser.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder, eventsEnabled: true });
  await start();
  return downloaded(folder, name);
}

// The zip the page downloads next, unpacked: name -> bytes.
async function nextZip(start) {
  const zip = await nextDownload('crates.zip', start);
  const folder = path.dirname(zip);
  const unzipped = path.join(folder, 'unzipped');
  fs.mkdirSync(unzipped);
  return unzip(zip, unzipped);
}

// What caisson-cli --wrap writes for these collections, with report.txt as
// the page saves the report (CR LF).
function cliFiles(names, split, options = [], status = 0) {
  const out = temporaryFolder('page-cli');
  const result = run(caissonCli, [...(split ? ['--split'] : []), ...options, '--wrap', '-b', path.join(out, 'crates.bat'), out, ...chosen(names)], base);
  assert.equal(result.status, status, result.err);
  const files = filesIn(out);
  files['report.txt'] = Buffer.from(result.out.replace(/\n/g, '\r\n'), 'latin1');
  return files;
}

test('the list as the plan gives it, split mode, and a zip of caisson-cli\'s files', async () => {
  await openPage();
  assert.deepEqual(await listed(), []);
  const names = ['large.slc', 'small.slc', 'empty.slc', 'odd.slc'];
  await page.chooseFiles('#open-input', chosen(names));
  await page.waitFor(`document.querySelectorAll('#list li').length === 4`);
  const first = await listed();
  assert.deepEqual(first.map((e) => [e[0], e[1]]), [['00', 'large.slc'], ['01', 'small.slc'], ['02', 'empty.slc'], ['03', 'odd.slc']]);
  assert.match(first[0][2], /^oversize  ·  1,052 levels · \d+\.\d KB  ·  unknown characters$/);
  assert.match(first[1][2], /^fits  ·  3 levels · \d+ bytes  ·  unknown characters$/);
  assert.equal(first[2][2], 'no levels  ·  18 bytes');
  assert.match(first[3][2], /^fits  ·  2 levels · .*  ·  unknown characters$/);
  assert.equal(await page.evaluate(`getComputedStyle(document.querySelector('#list li .fit.warning')).color`), 'rgb(158, 74, 0)');

  await page.evaluate(`document.getElementById('split').click()`);
  const split = await listed();
  assert.deepEqual(split.map((e) => e[0]), ['00-01', '02', '03', '04']);
  assert.match(split[0][2], /^fits in 2 parts/);

  // Reordering: Alt+Down moves the selected entry, and the numbers follow.
  await page.evaluate(`document.querySelector('#list li:nth-child(2)').click()`);
  await page.key('ArrowDown', { modifiers: 1 });
  assert.deepEqual((await listed()).map((e) => [e[0], e[1]]), [['00-01', 'large.slc'], ['02', 'empty.slc'], ['03', 'small.slc'], ['04', 'odd.slc']]);
  await page.key('ArrowUp', { modifiers: 1 });

  await page.evaluate(`document.querySelector('input[name="save"][value="zip"]').click()`);
  await page.evaluate(`document.getElementById('extras').click()`);
  const zipped = await nextZip(() => page.evaluate(`document.getElementById('make').click()`));
  assert.deepEqual(zipped, cliFiles(names, true));

  const summary = await page.evaluate(`[...document.getElementById('summary').children].map((p) => p.textContent).join('\\n')`);
  assert.match(summary, /^5 level texts written to crates\.zip\.\n5 calculator files made, \d+\.\d KB in all\.\n/);
  assert.match(summary, /1 collection holds no levels: empty\.slc\./);
  assert.match(summary, /3 collections hold characters the game does not know: large\.slc, small\.slc, odd\.slc\./);
  assert.match(summary, /Upload the 5 files crates00\.89y … crates04\.89y with your calculator's link software\./);
  const report = await nextDownload('report.txt', () => page.evaluate(`document.getElementById('save-report').click()`));
  assert.deepEqual(fs.readFileSync(report), zipped['report.txt']);
});

test('a name with a right-to-left override shows it escaped; the report file keeps it', async () => {
  await openPage();
  const name = 'a\u202Eslc.txt.slc'; // reads "acls.txt.cls"
  const escaped = 'a\\u202Eslc.txt.slc';
  fs.writeFileSync(path.join(inFolder, name), collections['empty.slc']);
  await page.chooseFiles('#open-input', chosen([name]));
  await page.waitFor(`document.querySelectorAll('#list li').length === 1`);
  assert.equal(await page.evaluate(`document.getElementById('status').textContent`), `Added ${escaped}.`);
  await page.chooseFiles('#open-input', chosen(['small.slc']));
  await page.waitFor(`document.querySelectorAll('#list li').length === 2`);
  assert.equal((await listed())[0][1], escaped);
  await page.evaluate(`document.querySelector('#list li').click()`);
  const item = await page.evaluate(`(() => {
    const li = document.querySelector('#list li');
    return [li.title, li.getAttribute('aria-label'), document.getElementById('levels-about').textContent];
  })()`);
  assert.equal(item[0].split('\n')[0], escaped);
  assert.match(item[1], new RegExp(`^00 ${escaped.replaceAll('\\', '\\\\')}, `));
  assert.equal(item[2], `${escaped} holds no levels.`);
  assert.match(await page.evaluate(`document.getElementById('report').textContent`), new RegExp(`FileName : ${escaped.replaceAll('\\', '\\\\')}\n`));

  await page.evaluate(`document.querySelector('input[name="save"][value="zip"]').click()`);
  await page.evaluate(`document.getElementById('extras').click()`);
  const zipped = await nextZip(() => page.evaluate(`document.getElementById('make').click()`));
  const report = zipped['report.txt'];
  assert.deepEqual(report, cliFiles([name, 'small.slc'], false)['report.txt']);
  assert.ok(report.includes(Buffer.from(`FileName : ${name}\r\n`)), report.toString());
  assert.match(await page.evaluate(`document.getElementById('summary').textContent`), new RegExp(`holds no levels: ${escaped.replaceAll('\\', '\\\\')}\\.`));
  assert.equal(await page.evaluate(`document.body.innerText.includes('\u202E') ||
    [...document.querySelectorAll('[title], [aria-label]')].some((e) => (e.title + e.getAttribute('aria-label')).includes('\u202E'))`), false);
  fs.rmSync(path.join(inFolder, name));
});

test('dropping a folder adds its collections sorted by name, and a file as it is', async () => {
  await openPage();
  const folder = path.join(base, 'dropped');
  fs.mkdirSync(path.join(folder, 'inner'), { recursive: true });
  for (const name of ['b.slc', 'A.SLC', 'c.slc', 'notes.md', 'crates00.txt', path.join('inner', 'd.slc')]) {
    fs.writeFileSync(path.join(folder, name), collections['small.slc']);
  }
  // Text level files are collections too; a run's level texts are not.
  fs.writeFileSync(path.join(folder, 'e.sok'), collections['levels.sok']);
  const data = { items: [], files: [folder, path.join(inFolder, 'odd.slc')], dragOperationsMask: 1 };
  for (const type of ['dragEnter', 'dragOver', 'drop']) {
    await page.send('Input.dispatchDragEvent', { type, x: 600, y: 400, data });
  }
  await page.waitFor(`document.querySelectorAll('#list li').length === 5`);
  assert.deepEqual((await listed()).map((e) => e[1]), ['A.SLC', 'b.slc', 'c.slc', 'e.sok', 'odd.slc']);
  assert.equal(await page.evaluate(`document.getElementById('drop-hint').hidden`), true);

  // A folder without collections adds nothing, and says so as the window does.
  const none = path.join(base, 'no collections');
  fs.mkdirSync(none, { recursive: true });
  fs.writeFileSync(path.join(none, 'notes.md'), 'notes');
  for (const type of ['dragEnter', 'dragOver', 'drop']) {
    await page.send('Input.dispatchDragEvent', { type, x: 600, y: 400, data: { items: [], files: [none], dragOperationsMask: 1 } });
  }
  await page.waitFor(`document.getElementById('status').textContent.startsWith('No level collection')`);
  assert.equal(await page.evaluate(`document.getElementById('status').textContent`),
    'No level collection (.slc, .txt, .sok, .xsb) in no collections: nothing added.');
  assert.equal((await listed()).length, 5);
});

// Drags the nth entry of the list (from 1) onto the mth, at the height
// fraction of it: its lower half drops after it, its upper half before.
async function dragEntry(n, m, fraction = 0.75) {
  const point = (k, f) => page.evaluate(`(() => {
    const r = document.querySelector('#list li:nth-child(${k})').getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height * ${f} };
  })()`);
  const from = await point(n, 0.75);
  const to = await point(m, fraction);
  await page.send('Input.setInterceptDrags', { enabled: true });
  const intercepted = page.event('Input.dragIntercepted');
  await page.send('Input.dispatchMouseEvent', { type: 'mousePressed', ...from, button: 'left', clickCount: 1 });
  for (let step = 1; step <= 5; step++) {
    await page.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: from.x, y: from.y + ((to.y - from.y) * step) / 5, button: 'left' });
  }
  const { data } = await intercepted;
  for (const type of ['dragEnter', 'dragOver', 'drop']) await page.send('Input.dispatchDragEvent', { type, ...to, data });
  await page.send('Input.dispatchMouseEvent', { type: 'mouseReleased', ...to, button: 'left', clickCount: 1 });
  await page.send('Input.setInterceptDrags', { enabled: false });
}

test('a text level file and pasted levels: an entry each, made as caisson-cli makes such files', async () => {
  await openPage();
  await page.chooseFiles('#open-input', chosen(['levels.sok']));
  await page.waitFor(`document.querySelectorAll('#list li').length === 1`);
  await page.evaluate(`(() => {
    const data = new DataTransfer();
    data.setData('text/plain', ${JSON.stringify(pastedLevels)});
    document.body.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
  })()`);
  await page.waitFor(`document.querySelectorAll('#list li').length === 2`);
  const entries = await listed();
  assert.deepEqual(entries.map((e) => [e[0], e[1]]), [['00', 'levels.sok'], ['01', 'Pasted levels 1']]);
  assert.match(entries[0][2], /^fits  ·  2 levels/);
  assert.match(entries[1][2], /^fits  ·  1 level/);
  await page.evaluate(`document.querySelector('input[name="save"][value="zip"]').click()`);
  const zipped = await nextZip(() => page.evaluate(`document.getElementById('make').click()`));
  fs.writeFileSync(path.join(inFolder, 'Pasted levels 1'), pastedLevels);
  assert.deepEqual(zipped, Object.fromEntries(Object.entries(cliFiles(['levels.sok', 'Pasted levels 1'], false))
    .filter(([name]) => name.endsWith('.89y'))));
});

test('dragging an entry reorders the list', async () => {
  await openPage();
  await page.chooseFiles('#open-input', chosen(['small.slc', 'empty.slc', 'odd.slc']));
  await page.waitFor(`document.querySelectorAll('#list li').length === 3`);
  await dragEntry(1, 3);
  assert.deepEqual((await listed()).map((e) => [e[0], e[1]]), [['00', 'empty.slc'], ['01', 'odd.slc'], ['02', 'small.slc']]);
});

test('TI-92 Plus files and the group file, outside split mode, with the hint for split mode', async () => {
  await openPage();
  const names = ['large.slc', 'small.slc'];
  await page.chooseFiles('#open-input', chosen(names));
  await page.waitFor(`document.querySelectorAll('#list li').length === 2`);
  await page.evaluate(`document.querySelector('input[name="calculator"][value="ti92"]').click()`);
  await page.evaluate(`document.getElementById('group').click()`);
  assert.equal(await page.evaluate(`document.getElementById('batch').textContent`),
    'calcwrap -92 DAT crates01.txt crates01\ncalcwrap -92 --group crates DAT crates01.txt crates01');
  await page.evaluate(`document.querySelector('input[name="save"][value="zip"]').click()`);
  const zipped = await nextZip(() => page.evaluate(`document.getElementById('make').click()`));
  assert.deepEqual(Object.keys(zipped), ['crates.9xg', 'crates01.9xy']);
  assert.equal(zipped['crates01.9xy'].subarray(0, 8).toString('latin1'), '**TI92P*');
  const cli = cliFiles(names, false, ['--calculator=92', '--group', 'crates'], 3);
  assert.deepEqual(zipped, { 'crates01.9xy': cli['crates01.9xy'], 'crates.9xg': cli['crates.9xg'] });
  const summary = await page.evaluate(`[...document.getElementById('summary').children].map((p) => p.textContent).join('\\n')`);
  assert.match(summary, /Split large collections \(Options\) would convert the oversize one\./);
});

test('a collection of 2,000 levels shows its first pictures at once, the rest when seen', async () => {
  await openPage();
  await page.chooseFiles('#open-input', chosen(['many.slc']));
  // "At once" is told by what is painted when the first picture is, not by
  // a time: only the pictures in sight, never all 2,000. How soon is the
  // browser bench's to measure.
  await page.waitFor(`document.querySelector('.picture[data-level="0"][data-painted]')`);
  assert.equal(await page.evaluate(`document.querySelectorAll('.picture').length`), 2000);
  const painted = await page.evaluate(`document.querySelectorAll('.picture[data-painted]').length`);
  assert.ok(painted > 0 && painted < 400, `${painted} pictures painted at first`);
  // Painted: some pixel is not transparent.
  assert.ok(await page.evaluate(`(() => {
    const c = document.querySelector('.picture[data-level="0"] canvas');
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    return data.some((v, i) => i % 4 === 3 && v !== 0);
  })()`));

  // Enter opens the focused level large; arrows step; Escape closes.
  await page.evaluate(`document.querySelector('.picture[data-level="0"]').focus()`);
  await page.key('ArrowRight');
  await page.key('Enter');
  assert.equal(await page.evaluate(`document.getElementById('level-dialog-title').textContent`), 'many.slc: Level 2 of 2,000 · 8 × 5');
  await page.key('ArrowRight');
  assert.equal(await page.evaluate(`document.getElementById('level-dialog-title').textContent`), 'many.slc: Level 3 of 2,000 · 8 × 5');
  await page.key('Escape');
  await page.waitFor(`!document.getElementById('level-dialog').open`);
  assert.equal(await page.evaluate(`document.activeElement.dataset.level`), '2');

  // Scrolled to the end, the last pictures are painted.
  await page.evaluate(`document.getElementById('pictures').scrollTop = 1e9`);
  await page.waitFor(`document.querySelector('.picture[data-level="1999"][data-painted]')`, 5000);
  if (process.env.CAISSON_WEB_SCREENSHOT) await screenshot(process.env.CAISSON_WEB_SCREENSHOT);
});

// The README's picture of the page: a few collections of levels drawn for
// it, one selected.
async function screenshot(file) {
  const levels = [
    ['#######', '#     #', '# $.$ #', '# .@. #', '# $.$ #', '#     #', '#######'],
    ['#######', '#.  @ #', '#  $$ #', '#.## .#', '#  $  #', '#######'],
    ['  ####', '###  ####', '#     $ #', '# #  #$ #', '# . .#@ #', '#########'],
    ['########', '#  ..  #', '# $$$$ #', '#  ..  #', '#   @  #', '########'],
    [' #####', ' #   ####', ' # $    #', '### ##. #', '#.  $ * #', '# @ #####', '#####'],
    ['######', '#+   #', '# $$ #', '#  . #', '######'],
    ['  ######', '  # .. #', '### $$ #', '#   @  #', '# $  ###', '#. ###', '####'],
    ['#########', '#   #   #', '# $   $ #', '## #.# ##', ' # .@. #', ' #  $  #', ' #######'],
  ];
  const slc = (title, list) => Buffer.from('<?xml version="1.0" encoding="ISO-8859-1"?>\r\n<SokobanLevels>\r\n'
    + `  <Title>${title}</Title>\r\n  <LevelCollection>\r\n`
    + list.map((rows, k) => `    <Level Id="${k + 1}">\r\n${rows.map((r) => `      <L>${r}</L>\r\n`).join('')}    </Level>\r\n`).join('')
    + '  </LevelCollection>\r\n</SokobanLevels>\r\n', 'latin1');
  const folder = temporaryFolder('screenshot');
  const files = {
    'Warehouse.slc': slc('Warehouse', [...levels, ...levels, ...levels].slice(0, 20)),
    'Beginners.slc': slc('Beginners', levels.slice(0, 5)),
    'Marathon.slc': slc('Marathon', Array(700).fill(levels).flat()),
    'Mine.slc': Buffer.from(slc('Mine', levels.slice(2, 4)).toString('latin1').replace('<L>###  ####', '<L>###~ ####'), 'latin1'),
  };
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(folder, name), bytes);
  await openPage();
  await page.chooseFiles('#open-input', Object.keys(files).map((name) => path.join(folder, name)));
  await page.waitFor(`document.querySelectorAll('#list li').length === 4`);
  await page.evaluate(`document.getElementById('split').click()`);
  await page.evaluate(`document.querySelector('#list li:nth-child(1)').click()`);
  await page.waitFor(`document.querySelectorAll('.picture[data-painted]').length >= 6`);
  await page.screenshot(file);
}

test('by keyboard alone: open collections, split mode, Make', async () => {
  await openPage();
  await page.send('Page.setInterceptFileChooserDialog', { enabled: true });
  const focused = () => page.evaluate(`document.activeElement.id || document.activeElement.name || document.activeElement.tagName`);
  // Tab to a control; the number of presses is bounded.
  const tabTo = async (id) => {
    for (let i = 0; i < 40; i++) {
      await page.key('Tab');
      if (await focused() === id) return;
    }
    throw new Error(`Tab never reached ${id}`);
  };
  await tabTo('open');
  const chooser = page.event('Page.fileChooserOpened');
  await page.key('Enter');
  const { backendNodeId } = await chooser;
  await page.send('DOM.setFileInputFiles', { backendNodeId, files: chosen(['small.slc', 'large.slc']) });
  await page.waitFor(`document.querySelectorAll('#list li').length === 2`);
  await page.send('Page.setInterceptFileChooserDialog', { enabled: false });

  await tabTo('split');
  await page.key(' ', { text: ' ' });
  assert.equal(await page.evaluate(`document.getElementById('split').checked`), true);
  await tabTo('calculator');
  await tabTo('save');
  await page.key('ArrowDown');
  assert.equal(await page.evaluate(`document.querySelector('input[name="save"]:checked').value`), 'zip');
  await tabTo('make');
  const zipped = await nextZip(() => page.key('Enter'));
  assert.deepEqual(zipped, Object.fromEntries(Object.entries(cliFiles(['small.slc', 'large.slc'], true))
    .filter(([name]) => name.endsWith('.89y'))));
  // Focus stays visible: the focused control has an outline.
  assert.notEqual(await page.evaluate(`getComputedStyle(document.activeElement).outlineStyle`), 'none');
});

// A folder the browser's own storage holds (origin private) stands in for
// the folder the user picks; the page is served by a static web server.
test('from a web server, into a picked folder: the files of an earlier run asked about', async () => {
  const server = await serve(path.join(webDir, 'site'));
  try {
    await page.goto(server.url);
    await page.waitFor('document.documentElement.dataset.ready === "true"');
    // Served, the converter's worker runs as it does from file://.
    await page.waitFor('document.documentElement.dataset.worker === "running"');
    await page.evaluate(`(async () => {
      const root = await navigator.storage.getDirectory();
      const picked = await root.getDirectoryHandle('picked', { create: true });
      for (const name of ['crates09.89y', 'notes.txt', 'crates00.89y']) {
        const writable = await (await picked.getFileHandle(name, { create: true })).createWritable();
        await writable.write('old');
        await writable.close();
      }
      // A listed collection saved under a run's name: never a file of an earlier run.
      const listed = await (await picked.getFileHandle('crates07.txt', { create: true })).createWritable();
      await listed.write(new Uint8Array(${JSON.stringify([...collections['small.slc']])}));
      await listed.close();
      window.showDirectoryPicker = async () => picked;
      window.pickedFiles = async () => {
        const files = {};
        for await (const [name, handle] of picked.entries()) {
          files[name] = [...new Uint8Array(await (await handle.getFile()).arrayBuffer())];
        }
        return files;
      };
    })()`);
    const names = ['small.slc', 'large.slc'];
    await page.chooseFiles('#open-input', chosen(names));
    await page.waitFor(`document.querySelectorAll('#list li').length === 2`);
    await page.evaluate(`document.getElementById('split').click()`);
    const picked = async () => Object.fromEntries(Object.entries(await page.evaluate('window.pickedFiles()'))
      .sort(([a], [b]) => (a < b ? -1 : 1)).map(([name, bytes]) => [name, Buffer.from(bytes)]));
    const before = await picked();

    // Cancel writes nothing.
    await page.evaluate(`document.getElementById('make').click()`);
    await page.waitFor(`document.getElementById('ask-dialog').open`);
    assert.equal(await page.evaluate(`document.getElementById('ask-text').textContent`),
      'picked holds 1 file of an earlier run that this run does not replace: crates09.89y.');
    // The page has no trash: the window's answers when it has none, the safe
    // one first with the focus, and the other says what it does.
    assert.equal(await page.evaluate(`document.activeElement.textContent`), 'Keep them');
    assert.deepEqual(await page.evaluate(`[...document.querySelectorAll('#ask-buttons button')].map((b) => b.textContent)`),
      ['Keep them', 'Delete them for good', 'Cancel']);
    assert.match(await page.evaluate(`document.getElementById('ask-detail').textContent`), /delete them for good \(they cannot be put back\)/i);
    await page.evaluate(`[...document.querySelectorAll('#ask-buttons button')].find((b) => b.textContent === 'Cancel').click()`);
    await page.waitFor(`document.getElementById('status').textContent.startsWith('Cancelled')`);
    assert.deepEqual(await picked(), before);

    // Keep them: the new files are caisson-cli's, the earlier file stays.
    const answer = async (label) => {
      await page.evaluate(`document.getElementById('status').textContent = ''`);
      await page.evaluate(`document.getElementById('make').click()`);
      await page.waitFor(`document.getElementById('ask-dialog').open`);
      await page.evaluate(`[...document.querySelectorAll('#ask-buttons button')].find((b) => b.textContent === '${label}').click()`);
      await page.waitFor(`document.getElementById('status').textContent.includes('saved in picked')`);
    };
    const expected = Object.fromEntries(Object.entries(cliFiles(names, true)).filter(([name]) => name.endsWith('.89y')));
    const listed = { 'crates07.txt': Buffer.from(collections['small.slc']) };
    await answer('Keep them');
    assert.deepEqual(await picked(), { ...expected, ...listed, 'crates09.89y': Buffer.from('old'), 'notes.txt': Buffer.from('old') });
    // The summary tells the folder as it is: calculator files alone, the earlier file beside them.
    const told = await page.evaluate(`[...document.getElementById('summary').children].map((p) => p.textContent)`);
    assert.match(told[0], /^\d+ calculator files made, /);
    assert.equal(told[1], '1 file of an earlier run was kept beside them: crates09.89y.');
    assert.ok(!told.some((line) => line.includes('level text')), told.join('\n'));

    // Delete them for good: the earlier file goes, the others stay.
    await answer('Delete them for good');
    assert.deepEqual(await picked(), { ...expected, ...listed, 'notes.txt': Buffer.from('old') });
    assert.match(await page.evaluate(`document.getElementById('summary').textContent`), /1 file of an earlier run was deleted for good\./);

    // A listed collection where a new file would go: refused, nothing written.
    await page.evaluate(`(async () => {
      const picked = await (await navigator.storage.getDirectory()).getDirectoryHandle('picked');
      const writable = await (await picked.getFileHandle('crates00.89y')).createWritable();
      await writable.write(new Uint8Array(${JSON.stringify([...collections['small.slc']])}));
      await writable.close();
    })()`);
    const held = await picked();
    await page.evaluate(`document.getElementById('make').click()`);
    await page.waitFor(`document.getElementById('status').textContent.includes('Nothing was written')`);
    assert.equal(await page.evaluate(`document.getElementById('status').textContent`),
      'crates00.89y in picked holds the collection small.slc: writing would overwrite it. Nothing was written.');
    assert.deepEqual(await picked(), held);
    assert.match(await page.evaluate(`document.getElementById('summary').textContent`), /calculator files made/);
  } finally {
    await server.close();
  }
});

test('a drop lands where it is marked, before or after an entry, up or down', async () => {
  const names = ['small.slc', 'empty.slc', 'odd.slc', 'large.slc'];
  const cases = [
    // [dragged, onto, where, the list after]
    [1, 3, 'before', ['empty.slc', 'small.slc', 'odd.slc', 'large.slc']],
    [1, 3, 'after', ['empty.slc', 'odd.slc', 'small.slc', 'large.slc']],
    [2, 4, 'after', ['small.slc', 'odd.slc', 'large.slc', 'empty.slc']],
    [4, 2, 'before', ['small.slc', 'large.slc', 'empty.slc', 'odd.slc']],
    [4, 2, 'after', ['small.slc', 'empty.slc', 'large.slc', 'odd.slc']],
    [2, 1, 'after', names],
  ];
  for (const [from, onto, where, after] of cases) {
    await openPage();
    await page.chooseFiles('#open-input', chosen(names));
    await page.waitFor(`document.querySelectorAll('#list li').length === 4`);
    await dragEntry(from, onto, where === 'before' ? 0.25 : 0.75);
    assert.deepEqual((await listed()).map((e) => e[1]), after, `entry ${from} dropped ${where} entry ${onto}`);
  }
});

test('removing an entry selects the one in its place, or the last, and shows its levels', async () => {
  await openPage();
  await page.chooseFiles('#open-input', chosen(['small.slc', 'empty.slc', 'odd.slc', 'large.slc']));
  await page.waitFor(`document.querySelectorAll('#list li').length === 4`);
  const state = () => page.evaluate(`({
    names: [...document.querySelectorAll('#list li .name')].map((n) => n.textContent),
    selected: [...document.querySelectorAll('#list li')].findIndex((li) => li.getAttribute('aria-selected') === 'true'),
    about: document.getElementById('levels-about').textContent.split(':')[0],
    pictures: document.querySelectorAll('.picture').length,
    removable: !document.getElementById('remove').disabled,
  })`);
  const remove = async (n) => {
    if (n) await page.evaluate(`document.querySelector('#list li:nth-child(${n})').click()`);
    await page.key('Delete', { keyCode: 46 });
  };
  await remove(2); // one in the middle: the next takes its place
  assert.deepEqual(await state(), { names: ['small.slc', 'odd.slc', 'large.slc'], selected: 1, about: 'odd.slc', pictures: 2, removable: true });
  await remove(3); // the last: the one before it
  assert.deepEqual(await state(), { names: ['small.slc', 'odd.slc'], selected: 1, about: 'odd.slc', pictures: 2, removable: true });
  await remove();
  assert.deepEqual(await state(), { names: ['small.slc'], selected: 0, about: 'small.slc', pictures: 3, removable: true });
  await remove(); // the only one: nothing is selected or shown
  assert.deepEqual(await state(), { names: [], selected: -1, about: '', pictures: 0, removable: false });
});

test('an edit changes the list and the report in place: the same elements, focus and selection kept, and shown as a fresh list', async () => {
  // Every element under root with its attributes (not the entries' ids,
  // which count the entries ever added) and its texts.
  const shape = (root) => page.evaluate(`[...document.querySelectorAll('${root} *')].map((e) => [e.tagName,
    [...e.attributes].filter((a) => a.name !== 'id').map((a) => \`\${a.name}=\${a.value}\`).sort().join(' '),
    [...e.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE && n.data).map((n) => n.data).join('|')].join(' / '))`);
  const shown = async () => ({ list: await shape('#list'), report: await shape('#report'), total: await page.evaluate(`document.getElementById('total').textContent`) });
  await openPage();
  await page.chooseFiles('#open-input', chosen(['large.slc', 'small.slc', 'empty.slc', 'odd.slc', 'levels.sok']));
  await page.waitFor(`document.querySelectorAll('#list li').length === 5`);
  await page.evaluate(`for (const li of document.querySelectorAll('#list li')) li.caissonMark = li.querySelector('.name').textContent`);
  await page.evaluate(`document.querySelector('#list li:nth-child(2)').click()`);
  await page.key('ArrowDown', { modifiers: 1 }); // small.slc after empty.slc
  await page.evaluate(`document.getElementById('split').click()`); // every number after large.slc's moves on
  await page.key('ArrowDown');
  await page.key('Delete', { keyCode: 46 }); // odd.slc: levels.sok is selected in its place
  assert.deepEqual(await page.evaluate(`(() => {
    const items = [...document.querySelectorAll('#list li')];
    const list = document.getElementById('list');
    return {
      kept: items.map((li) => li.caissonMark),
      focused: document.activeElement === list,
      active: list.getAttribute('aria-activedescendant') === items[3].id,
      selected: items.map((li) => li.getAttribute('aria-selected')),
    };
  })()`), {
    kept: ['large.slc', 'empty.slc', 'small.slc', 'levels.sok'],
    focused: true,
    active: true,
    selected: ['false', 'false', 'false', 'true'],
  });
  const edited = await shown();
  // The batch lines, folded away, follow in a task of their own.
  const batch = [0, 1, 2, 3, 4].map((n) => `calcwrap -89 DAT crates0${n}.txt crates0${n}`).join('\n');
  await page.waitFor(`document.getElementById('batch').textContent === ${JSON.stringify(batch)}`, 5000);
  assert.match(await page.evaluate(`document.getElementById('report').textContent`), /\nFileNum : 04 - Levels : 002 - FileName : levels\.sok\nTotalLevels : /);

  // The same list chosen in that order into a fresh page, in split mode.
  await openPage();
  await page.evaluate(`document.getElementById('split').click()`);
  await page.chooseFiles('#open-input', chosen(['large.slc', 'empty.slc', 'small.slc', 'levels.sok']));
  await page.waitFor(`document.querySelectorAll('#list li').length === 4`);
  await page.evaluate(`document.querySelector('#list li:nth-child(4)').click()`);
  assert.deepEqual(edited, await shown());
});

test('a list longer than a frame takes comes in whole and in order, its report too', async () => {
  // More entries than go into the list in one frame: the rest follow.
  const folder = path.join(base, 'many');
  fs.mkdirSync(folder, { recursive: true });
  const names = Array.from({ length: 150 }, (_, i) => `c${String(i).padStart(3, '0')}.slc`);
  names.forEach((name, i) => fs.writeFileSync(path.join(folder, name), collection(1 + (i % 3))));
  await openPage();
  await page.chooseFiles('#open-input', names.slice(0, 2).map((name) => path.join(folder, name)));
  await page.waitFor(`document.querySelectorAll('#list li').length === 2`);
  await page.chooseFiles('#open-input', names.slice(2).map((name) => path.join(folder, name)));
  await page.waitFor(`document.querySelectorAll('#list li').length === ${names.length} && document.querySelectorAll('#report .line').length === ${names.length + 1}`);
  const shown = await page.evaluate(`[...document.querySelectorAll('#list li')].map((li) =>
    [li.dataset.index, li.querySelector('.number').textContent, li.querySelector('.name').textContent, li.querySelector('.fit').textContent].join(' '))`);
  assert.deepEqual(shown, names.map((name, i) => `${i} ${String(i).padStart(2, '0')} ${name} fits`));
  assert.match(await page.evaluate(`document.getElementById('report').textContent`), /FileNum : 149 - Levels : 003 - FileName : c149\.slc\nTotalLevels : 300$/);
});

test('the caption follows split mode at once, and its Turn it on turns split mode on', async () => {
  await openPage();
  assert.equal(await page.evaluate(`document.getElementById('empty').textContent`),
    'Open level collections (.slc, or text: .txt, .sok, .xsb), drop them or their folder here, or paste levels; then choose Make calculator files.');
  await page.chooseFiles('#open-input', chosen(['small.slc', 'large.slc']));
  await page.waitFor(`document.querySelectorAll('#list li').length === 2`);
  await page.evaluate(`document.querySelector('#list li:nth-child(2)').click()`);
  const caption = () => page.evaluate(`(() => {
    const about = document.getElementById('levels-about');
    const offer = about.querySelector('button');
    return { text: about.textContent, offer: offer ? offer.textContent : null };
  })()`);
  const offered = {
    text: 'large.slc: 1,052 levels. Oversize: Make skips it. Split large collections (Options) would convert it in 2 parts. Turn it on',
    offer: 'Turn it on',
  };
  assert.deepEqual(await caption(), offered);
  // The checkbox: the caption changes with it, the entry still selected.
  await page.evaluate(`document.getElementById('split').click()`);
  assert.deepEqual(await caption(), { text: 'large.slc: 1,052 levels', offer: null });
  await page.evaluate(`document.getElementById('split').click()`);
  assert.deepEqual(await caption(), offered);
  // The caption's offer.
  await page.evaluate(`document.getElementById('turn-split-on').click()`);
  assert.equal(await page.evaluate(`document.getElementById('split').checked`), true);
  assert.equal(await page.evaluate(`document.activeElement.id`), 'split');
  assert.deepEqual(await caption(), { text: 'large.slc: 1,052 levels', offer: null });
  assert.deepEqual((await listed()).map((e) => [e[0], e[2].split('  ·  ')[0]]), [['00', 'fits'], ['01-02', 'fits in 2 parts']]);
  assert.match(await page.evaluate(`document.getElementById('report').textContent`), /PART 2\/2/);
  await page.evaluate(`document.getElementById('split').click()`);
});

test('two files of the same bytes are listed twice, whatever their names', async () => {
  const copy = path.join(base, 'copy');
  fs.mkdirSync(copy, { recursive: true });
  fs.writeFileSync(path.join(copy, 'renamed.slc'), collections['small.slc']);
  await openPage();
  await page.chooseFiles('#open-input', [...chosen(['small.slc', 'odd.slc']), path.join(copy, 'renamed.slc')]);
  await page.waitFor(`document.querySelectorAll('#list li').length === 3`);
  const shown = await listed();
  assert.deepEqual(shown.map((e) => [e[1], e[2].endsWith('  ·  listed twice · unknown characters')]),
    [['small.slc', true], ['odd.slc', false], ['renamed.slc', true]]);
  assert.match(await page.evaluate(`document.querySelector('#list li:nth-child(3)').title`), /\nListed twice: Make converts it each time\./);
  // Removing one leaves the other alone in the list: no longer twice.
  await page.evaluate(`document.querySelector('#list li:nth-child(3)').click()`);
  await page.key('Delete', { keyCode: 46 });
  assert.equal((await listed())[0][2].includes('listed twice'), false);
});

test('a calculator file that was not made stays out of the zip', async () => {
  // The module's Make, as the page gets it, with the first calculator file
  // failed as calcwrap reports a failure: the page's own module, with no
  // worker to make the files.
  const { identifier } = await page.send('Page.addScriptToEvaluateOnNewDocument', { source: `(() => {
    window.Worker = undefined;
    let real;
    Object.defineProperty(window, 'createCaisson', {
      configurable: true,
      set: (value) => { real = value; },
      get: () => real && (() => real().then((module) => {
        const make = module.make;
        module.make = (...args) => {
          const result = make.apply(module, args);
          Object.assign(result.calculatorFiles[0], { ok: false, bytes: null, message: 'calcwrap: crates00.89y: No space left on device' });
          return Object.assign(result, { wrapsFailed: 1, summaryTellsFailure: true });
        };
        return module;
      })),
    });
  })()` });
  try {
    await openPage();
    const names = ['small.slc', 'odd.slc'];
    await page.chooseFiles('#open-input', chosen(names));
    await page.waitFor(`document.querySelectorAll('#list li').length === 2`);
    await page.evaluate(`document.querySelector('input[name="save"][value="zip"]').click()`);
    const zipped = await nextZip(() => page.evaluate(`document.getElementById('make').click()`));
    assert.deepEqual(zipped, { 'crates01.89y': cliFiles(names, false)['crates01.89y'] });
  } finally {
    await page.send('Page.removeScriptToEvaluateOnNewDocument', { identifier });
  }
});

test('a run that would be refused shows no total and no warning for names it would not write', async () => {
  await openPage();
  await page.chooseFiles('#open-input', Array(257).fill(path.join(inFolder, 'small.slc')));
  await page.waitFor(`document.querySelectorAll('#list li').length === 257`);
  const total = await page.evaluate(`document.getElementById('total').textContent`);
  assert.match(total, /^257 collections · [^·]*256[^·]*$/);
  await page.evaluate(`document.querySelector('input[name="save"][value="zip"]').click()`);
  await page.evaluate(`document.getElementById('make').click()`);
  await page.waitFor(`document.getElementById('status').classList.contains('error')`);
  assert.match(await page.evaluate(`document.getElementById('status').textContent`), /256/);
  assert.equal(await page.evaluate(`document.getElementById('summary').hidden`), true);
});

// The calls the page posts to its converter's worker, counted by kind:
// collections to read, Makes.
const countPosts = `(() => {
  window.caissonPosts = {};
  const post = Worker.prototype.postMessage;
  Worker.prototype.postMessage = function (message, ...rest) {
    // Collections asked to be read, or calls.
    const count = message.op === 'summarise' ? message.args[0].length : 1;
    window.caissonPosts[message.op] = (window.caissonPosts[message.op] || 0) + count;
    return post.call(this, message, ...rest);
  };
})()`;

test('each collection is read once, in the worker: removing, moving and split mode plan from what was read; the zip is made there', async () => {
  const { identifier } = await page.send('Page.addScriptToEvaluateOnNewDocument', { source: countPosts });
  try {
    await openPage();
    await page.waitFor(`document.documentElement.dataset.worker`);
    assert.equal(await page.evaluate(`document.documentElement.dataset.worker`), 'running');
    const names = ['large.slc', 'small.slc', 'empty.slc', 'odd.slc'];
    await page.chooseFiles('#open-input', chosen(names));
    await page.waitFor(`document.querySelectorAll('#list li').length === 4`);
    const posts = () => page.evaluate(`({ summarise: window.caissonPosts.summarise || 0, make: window.caissonPosts.make || 0,
      zip: window.caissonPosts.zip || 0 })`);
    assert.deepEqual(await posts(), { summarise: 4, make: 0, zip: 0 });
    await page.evaluate(`document.querySelector('#list li:nth-child(3)').click()`);
    await page.key('Delete', { keyCode: 46 });
    await page.key('ArrowUp', { modifiers: 1 });
    await page.evaluate(`document.getElementById('split').click()`);
    assert.deepEqual((await listed()).map((e) => [e[0], e[1], e[2].split('  ·  ')[0]]),
      [['00-01', 'large.slc', 'fits in 2 parts'], ['02', 'odd.slc', 'fits'], ['03', 'small.slc', 'fits']]);
    assert.deepEqual(await posts(), { summarise: 4, make: 0, zip: 0 });
    await page.evaluate(`document.querySelector('input[name="save"][value="zip"]').click()`);
    const zipped = await nextZip(() => page.evaluate(`document.getElementById('make').click()`));
    assert.deepEqual(Object.keys(zipped).filter((n) => n.endsWith('.89y')), ['crates00.89y', 'crates01.89y', 'crates02.89y', 'crates03.89y']);
    // The zip is made in the worker too.
    assert.deepEqual(await posts(), { summarise: 4, make: 1, zip: 1 });
  } finally {
    await page.send('Page.removeScriptToEvaluateOnNewDocument', { identifier });
  }
});

test('where no worker starts, the page reads and makes with its own module', async () => {
  const noWorker = {
    'a worker refused at once': `window.Worker = function () { throw new DOMException('blocked', 'SecurityError'); };`,
    'a worker that fails as it starts': `(() => {
      const Real = Worker;
      window.Worker = function () { return new Real(URL.createObjectURL(new Blob(['throw new Error("blocked")']))); };
    })()`,
  };
  const names = ['small.slc', 'large.slc', 'odd.slc'];
  for (const [kind, source] of Object.entries(noWorker)) {
    const { identifier } = await page.send('Page.addScriptToEvaluateOnNewDocument', { source });
    try {
      await openPage();
      await page.chooseFiles('#open-input', chosen(names));
      await page.waitFor(`document.querySelectorAll('#list li').length === 3`);
      assert.equal(await page.evaluate(`document.documentElement.dataset.worker`), 'none', kind);
      await page.evaluate(`document.getElementById('split').click()`);
      assert.deepEqual((await listed()).map((e) => e[0]), ['00', '01-02', '03'], kind);
      await page.evaluate(`document.querySelector('input[name="save"][value="zip"]').click()`);
      await page.evaluate(`document.getElementById('extras').click()`);
      const zipped = await nextZip(() => page.evaluate(`document.getElementById('make').click()`));
      assert.deepEqual(zipped, cliFiles(names, true), kind);
    } finally {
      await page.send('Page.removeScriptToEvaluateOnNewDocument', { identifier });
    }
  }
});

test('undo and redo of each edit of the list, by keys and buttons; an entry put back still makes its files', async () => {
  await openPage();
  const state = () => page.evaluate(`({
    names: [...document.querySelectorAll('#list li .name')].map((n) => n.textContent).join(' '),
    numbers: [...document.querySelectorAll('#list li .number')].map((n) => n.textContent).join(' '),
    selected: [...document.querySelectorAll('#list li')].findIndex((li) => li.getAttribute('aria-selected') === 'true'),
    undo: document.getElementById('undo').disabled ? null : document.getElementById('undo').title,
    redo: document.getElementById('redo').disabled ? null : document.getElementById('redo').title,
  })`);
  const undoKey = () => page.key('z', { code: 'KeyZ', keyCode: 90, modifiers: 2 });
  const redoKey = () => page.key('Z', { code: 'KeyZ', keyCode: 90, modifiers: 2 | 8 });
  const redoY = () => page.key('y', { code: 'KeyY', keyCode: 89, modifiers: 2 });
  const click = (id) => page.evaluate(`document.getElementById('${id}').click()`);
  assert.deepEqual(await state(), { names: '', numbers: '', selected: -1, undo: null, redo: null });

  await page.chooseFiles('#open-input', chosen(['small.slc', 'empty.slc', 'odd.slc']));
  await page.waitFor(`document.querySelectorAll('#list li').length === 3`);
  await page.chooseFiles('#open-input', chosen(['large.slc']));
  await page.waitFor(`document.querySelectorAll('#list li').length === 4`);
  const all = { names: 'small.slc empty.slc odd.slc large.slc', numbers: '00 01 02 03' };
  assert.deepEqual(await state(), { ...all, selected: 3, undo: 'Undo Add large.slc (Ctrl+Z)', redo: null });

  // [what is done, the state after it]
  const steps = [
    [async () => { await page.evaluate(`document.querySelector('#list li:nth-child(2)').click()`); await page.key('Delete', { keyCode: 46 }); },
      { names: 'small.slc odd.slc large.slc', numbers: '00 01 02', selected: 1, undo: 'Undo Remove empty.slc (Ctrl+Z)', redo: null }],
    [undoKey, { ...all, selected: 1, undo: 'Undo Add large.slc (Ctrl+Z)', redo: 'Redo Remove empty.slc (Ctrl+Shift+Z)' }],
    [redoKey, { names: 'small.slc odd.slc large.slc', numbers: '00 01 02', selected: 1, undo: 'Undo Remove empty.slc (Ctrl+Z)', redo: null }],
    [() => click('undo'), { ...all, selected: 1, undo: 'Undo Add large.slc (Ctrl+Z)', redo: 'Redo Remove empty.slc (Ctrl+Shift+Z)' }],
    [() => page.key('ArrowDown', { modifiers: 1 }),
      { names: 'small.slc odd.slc empty.slc large.slc', numbers: '00 01 02 03', selected: 2, undo: 'Undo Move empty.slc (Ctrl+Z)', redo: null }],
    [undoKey, { ...all, selected: 1, undo: 'Undo Add large.slc (Ctrl+Z)', redo: 'Redo Move empty.slc (Ctrl+Shift+Z)' }],
    [redoY, { names: 'small.slc odd.slc empty.slc large.slc', numbers: '00 01 02 03', selected: 2, undo: 'Undo Move empty.slc (Ctrl+Z)', redo: null }],
    [undoKey, { ...all, selected: 1, undo: 'Undo Add large.slc (Ctrl+Z)', redo: 'Redo Move empty.slc (Ctrl+Shift+Z)' }],
    [() => click('clear'), { names: '', numbers: '', selected: -1, undo: 'Undo Clear (Ctrl+Z)', redo: null }],
    [() => click('undo'), { ...all, selected: 1, undo: 'Undo Add large.slc (Ctrl+Z)', redo: 'Redo Clear (Ctrl+Shift+Z)' }],
    [undoKey, { names: 'small.slc empty.slc odd.slc', numbers: '00 01 02', selected: 0, undo: 'Undo Add 3 collections (Ctrl+Z)', redo: 'Redo Add large.slc (Ctrl+Shift+Z)' }],
    [undoKey, { names: '', numbers: '', selected: -1, undo: null, redo: 'Redo Add 3 collections (Ctrl+Shift+Z)' }],
    [redoKey, { names: 'small.slc empty.slc odd.slc', numbers: '00 01 02', selected: 0, undo: 'Undo Add 3 collections (Ctrl+Z)', redo: 'Redo Add large.slc (Ctrl+Shift+Z)' }],
    [() => click('redo'), { ...all, selected: 3, undo: 'Undo Add large.slc (Ctrl+Z)', redo: 'Redo Clear (Ctrl+Shift+Z)' }],
  ];
  for (const [i, [act, after]] of steps.entries()) {
    await act();
    assert.deepEqual(await state(), after, `step ${i + 1}`);
  }
  // The levels shown are the selected entry's.
  await page.evaluate(`document.querySelector('#list li:nth-child(3)').click()`);
  assert.match(await page.evaluate(`document.getElementById('levels-about').textContent`), /^odd\.slc: /);

  // Every collection put back by undo still has its bytes for Make: removed
  // (and its bytes let go of where no edit holds it any more) it would be
  // unreadable.
  await page.evaluate(`document.querySelector('#list li:nth-child(1)').click()`);
  await page.key('Delete', { keyCode: 46 });
  await page.evaluate(`document.querySelector('#list li:nth-child(3)').click()`);
  await page.key('Delete', { keyCode: 46 });
  await undoKey();
  await undoKey();
  assert.equal((await state()).names, all.names);
  await page.evaluate(`document.getElementById('split').click()`);
  await page.evaluate(`document.querySelector('input[name="save"][value="zip"]').click()`);
  await page.evaluate(`document.getElementById('extras').click()`);
  const zipped = await nextZip(() => page.evaluate(`document.getElementById('make').click()`));
  assert.deepEqual(zipped, cliFiles(['small.slc', 'empty.slc', 'odd.slc', 'large.slc'], true));
});

// Where each piece of text in root breaks into lines: the texts (pieces of
// its text content, split by splitter) that run over more than one line.
// The box is tried at each width from 120 px to 400 px.
const brokenPieces = (selector, splitter) => page.evaluate(`(() => {
  const root = document.querySelector(${JSON.stringify(selector)});
  const texts = [];
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) texts.push(node);
  const whole = texts.map((t) => t.data).join('');
  // A range over whole's characters from start to end.
  const at = (offset) => {
    for (const t of texts) {
      if (offset <= t.data.length) return [t, offset];
      offset -= t.data.length;
    }
    return [texts.at(-1), texts.at(-1).data.length];
  };
  const pieces = (${splitter})(whole);
  const broken = new Set();
  for (let width = 120; width <= 400; width += 3) {
    root.style.width = width + 'px';
    for (const [start, end] of pieces) {
      const range = document.createRange();
      range.setStart(...at(start));
      range.setEnd(...at(end));
      const tops = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
      if (tops.size > 1) broken.add(whole.slice(start, end));
    }
  }
  root.style.width = '';
  return [...broken];
})()`);

test('report lines break only between fields; sizes and names stay whole in the summary', async () => {
  await openPage();
  const long = 'ACollectionWhoseNameRunsOnWellPastTheWidthOfTheInfoColumnAndOn.slc';
  fs.writeFileSync(path.join(inFolder, long), collections['empty.slc']);
  try {
    await page.chooseFiles('#open-input', chosen(['large.slc', long, 'small.slc']));
    await page.waitFor(`document.querySelectorAll('#list li').length === 3`);
    await page.evaluate(`document.getElementById('split').click()`);
    await page.evaluate(`document.querySelector('input[name="save"][value="zip"]').click()`);
    await nextZip(() => page.evaluate(`document.getElementById('make').click()`));
    await page.waitFor(`!document.getElementById('summary').hidden`);

    // Each field of each report line ("FileNum : 00", "Levels : 1052", ...).
    // and each size of the other lines ("65547 bytes written to …").
    const fields = `(text) => {
      const found = [];
      let at = 0;
      for (const line of text.split('\\n')) {
        if (/^\\S+ : /.test(line)) {
          let field = at;
          for (const part of line.split(' - ')) { found.push([field, field + part.length]); field += part.length + 3; }
        } else {
          for (const m of line.matchAll(/\\d+ bytes/g)) found.push([at + m.index, at + m.index + m[0].length]);
        }
        at += line.length + 1;
      }
      return found;
    }`;
    const report = await page.evaluate(`document.getElementById('report').textContent`);
    assert.match(report, /FileName : large\.slc - PART 1\/2\n/);
    assert.deepEqual(await brokenPieces('#report', fields), []);

    // Each size or count in the summary ("12.3 KB", "5 files").
    const sizes = `(text) => [...text.matchAll(/\\d[\\d,.]* (?:bytes|KB|MB|files|calculator files|level texts)/g)]
      .map((m) => [m.index, m.index + m[0].length])`;
    const summary = await page.evaluate(`document.getElementById('summary').textContent`);
    assert.match(summary, /\d+\.\d KB/);
    assert.deepEqual(await brokenPieces('#summary', sizes), []);
    // The long name breaks instead of running out of the box.
    assert.ok(summary.includes(long), summary);
    assert.ok(await page.evaluate(`(() => {
      const box = document.getElementById('summary');
      return box.scrollWidth <= box.clientWidth;
    })()`), 'the summary runs out of its box');
  } finally {
    fs.rmSync(path.join(inFolder, long));
  }
});

test('saving into a picked folder tells how many files are saved, and the picker starts in the last folder', async () => {
  const server = await serve(path.join(webDir, 'site'));
  try {
    // The picker of the browser's private storage: it records how it was
    // asked and picks the folder 'saved' there.
    const stand = `(() => {
      window.pickerOptions = [];
      window.showDirectoryPicker = async (options) => {
        window.pickerOptions.push(options);
        const root = await navigator.storage.getDirectory();
        return root.getDirectoryHandle('saved', { create: true });
      };
      window.statuses = [];
      addEventListener('DOMContentLoaded', () => new MutationObserver(() => {
        window.statuses.push(document.getElementById('status').textContent);
      }).observe(document.getElementById('status'), { childList: true, characterData: true, subtree: true }));
    })()`;
    const { identifier } = await page.send('Page.addScriptToEvaluateOnNewDocument', { source: stand });
    try {
      await page.goto(server.url);
      await page.waitFor('document.documentElement.dataset.ready === "true"');
      const names = ['small.slc', 'large.slc', 'odd.slc', 'many.slc'];
      await page.chooseFiles('#open-input', chosen(names));
      await page.waitFor(`document.querySelectorAll('#list li').length === 4`);
      await page.evaluate(`document.getElementById('split').click()`);
      await page.evaluate(`document.getElementById('extras').click()`);
      const make = async () => {
        await page.evaluate(`window.statuses = []; document.getElementById('make').click()`);
        await page.waitFor(`document.getElementById('status').textContent.endsWith('saved in saved.')`);
      };
      await make();
      const expected = cliFiles(names, true);
      const count = Object.keys(expected).length;
      const saving = (await page.evaluate('window.statuses')).filter((s) => s.startsWith('Saving'));
      assert.deepEqual(saving, Array.from({ length: count + 1 }, (_, n) => `Saving in saved: ${n} of ${count} saved…`));
      assert.equal(await page.evaluate(`document.getElementById('status').textContent`), `${count} files saved in saved.`);
      const picked = await page.evaluate(`(async () => {
        const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('saved');
        const files = {};
        for await (const [name, handle] of folder.entries()) files[name] = [...new Uint8Array(await (await handle.getFile()).arrayBuffer())];
        return files;
      })()`);
      assert.deepEqual(Object.fromEntries(Object.entries(picked).sort(([a], [b]) => (a < b ? -1 : 1)).map(([n, b]) => [n, Buffer.from(b)])), expected);

      // The next pick starts in the folder picked last, also after the page
      // is opened again.
      const startsIn = () => page.evaluate(`(async () => {
        const options = window.pickerOptions.at(-1);
        const last = await (await navigator.storage.getDirectory()).getDirectoryHandle('saved');
        return [options.id, options.mode, !!options.startIn && await options.startIn.isSameEntry(last)];
      })()`);
      assert.equal(await page.evaluate('window.pickerOptions[0].startIn'), undefined);
      await make();
      assert.deepEqual(await startsIn(), ['caisson', 'readwrite', true], 'the second pick');
      await page.goto(server.url);
      await page.waitFor('document.documentElement.dataset.ready === "true"');
      await page.chooseFiles('#open-input', chosen(['small.slc']));
      await page.waitFor(`document.querySelectorAll('#list li').length === 1`);
      await page.evaluate(`document.querySelector('input[name="save"][value="folder"]').click()`);
      await page.evaluate(`document.getElementById('make').click()`);
      await page.waitFor(`document.getElementById('ask-dialog').open || document.getElementById('status').textContent.includes('saved in')`);
      assert.deepEqual(await startsIn(), ['caisson', 'readwrite', true], 'the first pick after opening the page again');

      // A file that cannot be written stops the saving with its name and
      // why, no summary; the files begun are whole or not there.
      await page.evaluate(`(async () => {
        const real = await (await navigator.storage.getDirectory()).getDirectoryHandle('failing', { create: true });
        window.showDirectoryPicker = async () => ({
          kind: 'directory', name: 'failing',
          entries: () => real.entries(),
          removeEntry: (...args) => real.removeEntry(...args),
          getFileHandle: async (name, options) => {
            if (name === 'crates00.89y') throw new DOMException('No space left', 'QuotaExceededError');
            return real.getFileHandle(name, options);
          },
        });
      })()`);
      await page.waitFor(`document.getElementById('ask-dialog').open || !document.getElementById('make').disabled`);
      await page.evaluate(`document.getElementById('ask-dialog').open && document.getElementById('ask-dialog').close()`);
      await page.waitFor(`!document.getElementById('make').disabled`);
      await page.evaluate(`document.getElementById('make').click()`);
      await page.waitFor(`document.getElementById('status').classList.contains('error')`);
      assert.equal(await page.evaluate(`document.getElementById('status').textContent`),
        'Make stopped: crates00.89y could not be written: No space left');
      assert.equal(await page.evaluate(`document.getElementById('summary').hidden`), true);
      assert.deepEqual(await page.evaluate(`(async () => {
        const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('failing');
        const names = [];
        for await (const [name] of folder.entries()) names.push(name);
        return names;
      })()`), []);
    } finally {
      await page.send('Page.removeScriptToEvaluateOnNewDocument', { identifier });
    }
  } finally {
    await server.close();
  }
});

// Every piece of text the page shows whose colour is below 4.5:1 against
// what lies behind it (backgrounds blended up to the page's own), with its
// colour, background and ratio. Disabled controls are left out, as the
// contrast rule leaves them out.
const lowContrast = () => page.evaluate(`(() => {
  const rgba = (text) => {
    const [r, g, b, a = 1] = text.match(/[\\d.]+/g).map(Number);
    return [r, g, b, a];
  };
  const over = ([r, g, b, a], [R, G, B]) => [r * a + R * (1 - a), g * a + G * (1 - a), b * a + B * (1 - a)];
  const luminance = (rgb) => {
    const [r, g, b] = rgb.map((c) => { c /= 255; return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const behind = (element) => {
    const layers = [];
    for (let e = element; e; e = e.parentElement) layers.push(rgba(getComputedStyle(e).backgroundColor));
    let colour = rgba(getComputedStyle(document.documentElement).backgroundColor).slice(0, 3);
    for (const layer of layers.reverse()) colour = over(layer, colour);
    return colour;
  };
  const low = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const element = node.parentElement;
    if (!node.data.trim() || element.closest(':disabled, .visually-hidden, .skip') || element.getClientRects().length === 0) continue;
    const style = getComputedStyle(element);
    if (style.visibility !== 'visible') continue;
    const back = behind(element);
    const fore = over(rgba(style.color), back);
    const [l1, l2] = [luminance(fore), luminance(back)].sort((a, b) => b - a);
    const ratio = (l1 + 0.05) / (l2 + 0.05);
    if (ratio < 4.5) low.push(node.data.trim().slice(0, 40) + ': ' + style.color + ' on rgb(' + back.map(Math.round).join(', ') + '), ' + ratio.toFixed(2) + ':1');
  }
  return [...new Set(low)];
})()`);

test('every text has a contrast of at least 4.5:1, in the light and the dark theme, each entry selected or not', async () => {
  try {
    for (const scheme of ['light', 'dark']) {
      await page.send('Emulation.setEmulatedMedia', { features: [{ name: 'prefers-color-scheme', value: scheme }] });
      await openPage();
      // Each kind of entry: fits, oversize, no levels, unknown characters, unreadable.
      await page.chooseFiles('#open-input', [...chosen(['small.slc', 'large.slc', 'empty.slc', 'odd.slc']), path.join(inFolder, 'gone.slc')]);
      await page.waitFor(`document.querySelectorAll('#list li').length === 5`);
      assert.equal(await page.evaluate(`document.querySelectorAll('#list .fit.fits, #list .fit.warning, #list .fit.bad, #list .notes').length > 4`), true);
      const low = [];
      for (let n = 1; n <= 5; n++) {
        await page.evaluate(`document.querySelector('#list li:nth-child(${n})').click()`);
        low.push(...await lowContrast());
      }
      // A Make's summary, a failed one's, and an error in the status line.
      await page.evaluate(`document.querySelector('input[name="save"][value="zip"]').click()`);
      await nextZip(() => page.evaluate(`document.getElementById('make').click()`));
      await page.waitFor(`!document.getElementById('summary').hidden`);
      low.push(...await lowContrast());
      await page.evaluate(`document.getElementById('summary').classList.add('failure');
        document.getElementById('status').classList.add('error')`);
      low.push(...await lowContrast());
      assert.deepEqual([...new Set(low)], [], `${scheme} theme`);
    }
  } finally {
    await page.send('Emulation.setEmulatedMedia', { features: [] });
  }
});
