// The module's functions as the page uses them: the plan, a Make in memory,
// the levels as tiles, the palette. The plan and the Make are held against
// caisson-cli on the same collections.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { test } from 'node:test';

import { caissonCli, collection, filesIn, run, temporaryFolder, webDir } from './collections.mjs';

const require = createRequire(import.meta.url);
const caisson = await require(path.join(webDir, 'site', 'caisson.js'))();

const list = [
  { name: 'large.slc', bytes: collection(1052) }, // 2 parts in split mode
  { name: 'missing.slc', bytes: null },
  { name: 'small.slc', bytes: collection(3, 4, { eol: '\n' }) },
  { name: 'huge-level.slc', bytes: collection(1, 6000, { width: 14 }) },
  { name: 'empty.slc', bytes: Buffer.from('<SokobanLevels/>\r\n') },
];

// caisson-cli run on list, written to a folder: its output folder, report
// lines and status.
function cliRun(args, collections = list) {
  const base = temporaryFolder('module');
  fs.mkdirSync(path.join(base, 'in'));
  fs.mkdirSync(path.join(base, 'out'));
  const paths = collections.map(({ name, bytes }) => {
    if (bytes) fs.writeFileSync(path.join(base, 'in', name), bytes);
    return path.join('in', name);
  });
  const result = run(caissonCli, [...args, 'out', ...paths], base);
  return { out: path.join(base, 'out'), report: result.out.split('\n').slice(0, -1), status: result.status };
}

const bytesOf = (files) => Object.fromEntries(files.map((f) => [f.name, Buffer.from(f.bytes)]));

test('plan: each entry and file number as caisson-cli reports them, in both modes', () => {
  for (const split of [false, true]) {
    const plan = caisson.plan(list, split);
    assert.equal(plan.split, split);
    assert.deepEqual(plan.reportLines, cliRun(split ? ['--split'] : []).report);
    assert.equal(plan.reportLines.at(-1), plan.totalLine);
    assert.deepEqual(plan.numbers.map((n) => n.reportLine), plan.reportLines.slice(0, -1));
    assert.equal(plan.refusal, null);
    assert.equal(plan.nameClashWarning, null);
  }
  const plan = caisson.plan(list, true);
  const summary = plan.entries.map((e) => [e.name, e.outcome, e.oversize, e.firstFileNumber, e.lastFileNumber, e.levelTexts, e.levels, e.holdsNoLevels]);
  assert.deepEqual(summary, [
    ['large.slc', 'converted', 'none', 0, 1, 2, 1052, false],
    ['missing.slc', 'unreadable', 'none', 2, 2, 0, 0, false],
    ['small.slc', 'converted', 'none', 3, 3, 1, 3, false],
    ['huge-level.slc', 'oversize', 'levelTooLarge', 4, 4, 0, 0, false],
    ['empty.slc', 'converted', 'none', 5, 5, 1, 0, true],
  ]);
  assert.equal(plan.entries[0].size, list[0].bytes.length);
  assert.equal(plan.entries[0].splitParts, 2);
  assert.deepEqual(plan.numbers.slice(0, 2).map((n) => [n.name, n.part, n.parts, n.entry]), [
    ['crates00.txt', 1, 2, 0],
    ['crates01.txt', 2, 2, 0],
  ]);
  assert.equal(plan.numbers[2].name, null);
  assert.deepEqual(plan.batchLines, ['calcwrap -89 DAT crates00.txt crates00', 'calcwrap -89 DAT crates01.txt crates01', 'calcwrap -89 DAT crates03.txt crates03', 'calcwrap -89 DAT crates05.txt crates05']);

  const normal = caisson.plan(list, false);
  assert.deepEqual(normal.entries.map((e) => [e.outcome, e.oversize, e.firstFileNumber]).slice(0, 2), [
    ['oversize', 'tooLong', 0],
    ['unreadable', 'none', 1],
  ]);
});

// Text level files: read by content, judged by the level text they give.
const textList = [
  { name: 'levels.txt', bytes: Buffer.from('Title: a\r\n#####\r\n#@$.#\r\n#####\r\n\r\n3#|#+#|3#\r\n') },
  { name: 'counted.xsb', bytes: Buffer.from('@99#|200#|200#|200#|200#|200#|200#|200#\n\n'.repeat(100)) },
  { name: 'rows.slc', bytes: Buffer.from('####\n#@$.#\n####\n') },
];

test('plan: text level files as caisson-cli reports them, in both modes', () => {
  for (const split of [false, true]) {
    assert.deepEqual(caisson.plan(textList, split).reportLines, cliRun(split ? ['--split'] : [], textList).report);
  }
  assert.deepEqual(caisson.plan(textList, false).entries.map((e) => [e.outcome, e.oversize]),
    [['converted', 'none'], ['oversize', 'levelTextTooLong'], ['converted', 'none']]);
  assert.equal(caisson.plan(textList, false).levelTextLimit, 65512);
  assert.deepEqual(textList.map(({ bytes }) => caisson.summarise(bytes).kind), ['text', 'text', 'text']);
  assert.equal(caisson.summarise(collection(1)).kind, 'xml');
  assert.equal(caisson.pastedName(Buffer.from('Collection: Mine \r\n#@#\n'), 3), 'Mine');
  assert.equal(caisson.pastedName(Buffer.from('#@#\n'), 3), 'Pasted levels 3');
});

test('planSummaries: the plan from each collection\'s summary, read once, is the plan of its bytes', () => {
  const odd = Buffer.from(collection(2).toString('latin1').replace('<L>#@', '<L>#@%'), 'latin1');
  // small.slc listed twice; a name that JSON writes escaped
  const withOdd = [...list, { name: 'odd.slc', bytes: odd }, list[2], { name: 'q"uote\x01\u202E.slc', bytes: collection(1) },
    ...textList];
  // As a page keeps them: plain values, copied between threads.
  const summaries = structuredClone(withOdd.map(({ bytes }) => caisson.summarise(bytes)));
  const fromSummaries = (split, entries = withOdd) =>
    caisson.planSummaries(entries.map(({ name }, i) => ({ name, summary: summaries[i % summaries.length] })), split);
  // What the list shows of a plan from the bytes: planSummaries gives that
  // alone, the report as shown where a name shows otherwise.
  const listed = (p) => {
    const shown = p.reportLines.map((line) => caisson.visibleName(line));
    return {
      split: p.split,
      entries: p.entries.map(({ numbers, fit, tone, holds, notes, explanation, caption, offer, scanned }) =>
        ({ numbers, fit, tone, holds, notes, explanation, caption, offer, scanned })),
      levelTextNumbers: p.numbers.filter((n) => n.levelText).map((n) => n.fileNumber),
      reportLines: p.reportLines,
      shownReportLines: shown.every((line, i) => line === p.reportLines[i]) ? null : shown,
      listTotal: p.listTotal,
    };
  };
  // Outside split mode the summary is the preview's, which reads on past the
  // run's size limit: what it holds is told, where the run's read stops.
  const planned = (p) => ({ ...p, entries: p.entries.map(({ numbers, fit, tone }) => ({ numbers, fit, tone })) });
  assert.deepEqual(fromSummaries(true), listed(caisson.plan(withOdd, true)));
  assert.notEqual(fromSummaries(true).shownReportLines, null);
  assert.deepEqual(planned(fromSummaries(false)), planned(listed(caisson.plan(withOdd, false))));
  const many = Array.from({ length: 257 }, (_, i) => withOdd[i % withOdd.length]);
  assert.deepEqual(planned(fromSummaries(false, many)), planned(listed(caisson.plan(many, false))));
  assert.deepEqual(fromSummaries(true, many), listed(caisson.plan(many, true)));
  assert.match(fromSummaries(false, list.slice(0, 1)).entries[0].holds, /^1,052 levels · /);
  assert.equal(caisson.planSummaries(list.map(({ name }) => ({ name, summary: summaries[2] })), false).shownReportLines, null);
  // The same bytes are one collection listed twice, under any name; each
  // entry carries what the lists say of it.
  assert.deepEqual(fromSummaries(false).entries.map((e) => e.notes.includes('listed twice')), [false, false, true, false, false, false, true, false, false, false, false]);
  const [large] = fromSummaries(false).entries;
  assert.equal(large.caption, 'large.slc: 1,052 levels. Oversize: Make skips it. Split large collections (Options) would convert it in 2 parts.');
  assert.equal(large.offer, 'Turn it on');
  assert.deepEqual([large.fit, large.tone, large.notes], ['oversize', 'warning', 'unknown characters']);
  assert.equal(fromSummaries(true).entries[0].offer, null);
  const renamed = caisson.planSummaries([{ name: 'small.slc', summary: summaries[2] }, { name: 'copy.slc', summary: summaries[6] }], false);
  assert.deepEqual(renamed.entries.map((e) => e.notes), ['listed twice · unknown characters', 'listed twice · unknown characters']);
  // A collection not read yet is planned as one that cannot be read.
  const unread = caisson.planSummaries([{ name: 'a.slc', summary: null }, { name: 'b.slc', summary: summaries[0] }], true);
  assert.deepEqual(unread.entries.map((e) => [e.fit, e.numbers]), [['unreadable', '00'], ['fits in 2 parts', '01-02']]);
});

test('plan: refusals and the warning for names from crates100 on', () => {
  const many = Array(257).fill(list[2]);
  assert.match(caisson.plan(many, false).refusal, /256/);
  const tall = caisson.plan(Array(101).fill(list[2]), false);
  assert.equal(tall.refusal, null);
  assert.match(tall.nameClashWarning, /crates100/);
});

test('a refused run warns of no names: it writes none', () => {
  const many = Array(2000).fill(list[2]);
  const plan = caisson.plan(many, false);
  assert.match(plan.refusal, /256/);
  assert.equal(plan.nameClashWarning, null);
  const made = caisson.make(many, { calculator: 'ti89' });
  assert.equal(made.refusal, plan.refusal);
  assert.deepEqual([made.nameClashWarning, made.summary, made.levelTexts, made.calculatorFiles], [null, null, [], []]);
});

test('useHostFiles: make() refuses to work in the machine\'s root; earlierRun() touches no file', async () => {
  const hosted = await require(path.join(webDir, 'site', 'caisson.js'))();
  hosted.useHostFiles();
  assert.throws(() => hosted.make(list, {}), /useHostFiles/);
  assert.deepEqual(hosted.earlierRun(['crates01.txt', 'crates00.txt'], [], 'here', []).names, ['crates00.txt', 'crates01.txt']);
  assert.equal(fs.existsSync('/caisson'), false);
});

test('make: the files and report of caisson-cli --wrap -b, in memory', () => {
  const expected = cliRun(['--split', '--wrap', '-b', 'out/crates']);
  const made = caisson.make(list, { split: true, calculator: 'ti89', batch: true });
  assert.equal(made.complete, true);
  assert.equal(made.error, null);
  assert.equal(made.refusal, null);
  assert.equal(made.wrapsFailed, 0);
  assert.deepEqual(made.report, expected.report);
  assert.equal(made.report.at(-1), made.summary[1]);
  const files = { ...bytesOf(made.levelTexts), ...bytesOf(made.calculatorFiles), ...bytesOf([made.batchFile]) };
  assert.deepEqual(files, filesIn(expected.out));
  assert.deepEqual(made.calculatorFiles.map((f) => [f.fileNumber, f.ok, f.message]), [
    [0, true, `${files['crates00.89y'].length} bytes written to crates00.89y`],
    [1, true, `${files['crates01.89y'].length} bytes written to crates01.89y`],
    [3, true, `${files['crates03.89y'].length} bytes written to crates03.89y`],
    [5, true, `${files['crates05.89y'].length} bytes written to crates05.89y`],
  ]);
});

test('make: TI-92 Plus files and the group file of caisson-cli --wrap --calculator=92 --group -b', () => {
  for (const [calculator, option, group] of [['ti92', '--calculator=92', 'crates.9xg'], ['ti89', '--calculator=89', 'crates.89g']]) {
    const expected = cliRun(['--split', '--wrap', option, '--group', 'crates', '-b', 'out/crates']);
    const made = caisson.make(list, { split: true, calculator, group: true, batch: true });
    assert.equal(made.wrapsFailed, 0);
    assert.deepEqual(made.report, expected.report);
    assert.equal(made.groupFile.name, group);
    assert.equal(made.groupFile.ok, true);
    assert.equal(made.groupFile.message, `${made.groupFile.bytes.length} bytes written to ${group}`);
    const files = {
      ...bytesOf(made.levelTexts), ...bytesOf(made.calculatorFiles), ...bytesOf([made.groupFile]), ...bytesOf([made.batchFile]),
    };
    assert.deepEqual(files, filesIn(expected.out));
    assert.deepEqual(made.batchLines, Buffer.from(files['crates.bat']).toString('latin1').split('\r\n').slice(0, -1));
    assert.deepEqual(caisson.batchLines([0, 1, 3, 5], calculator, true), made.batchLines);
    assert.match(made.summary[1], new RegExp(`^5 calculator files made \\(4 and the group file ${group.replace('.', '\\.')}\\), `));
  }
  assert.equal(caisson.make(list, { calculator: 'ti89' }).groupFile, null);
});

test('make: the summary as the window words it, with the page\'s names', () => {
  const made = caisson.make(list, { calculator: 'ti92', folder: 'my TI', splitOption: 'Split (Options)' });
  const kilobytes = (made.calculatorFiles.reduce((sum, f) => sum + f.bytes.length, 0) / 1024).toFixed(1);
  assert.deepEqual(made.summary, [
    '2 level texts written to my TI.',
    `2 calculator files made, ${kilobytes} KB in all.`,
    '1 collection holds no levels: empty.slc.',
    '1 collection holds characters the game does not know: small.slc.',
    '3 collections skipped: 2 oversize, 1 unreadable.',
    'Split (Options) would convert 1 of them.',
    `Upload the 2 files crates02.9xy \u2026 crates04.9xy with your calculator's link software.`,
  ]);
  assert.equal(made.summaryTellsFailure, false);
  const texts = caisson.make(list.slice(2, 3), { calculator: 'none', makeCalculatorFiles: 'Make (TI-89)' });
  assert.deepEqual(texts.summary, [
    '1 level text written to calculator files.',
    '1 collection holds characters the game does not know: small.slc.',
    'Make (TI-89) also makes the files to upload.',
  ]);
  assert.equal(caisson.make(Array(257).fill(list[2]), {}).summary, null);
});

test('make: TI-92 Plus files, or none, and a refusal', () => {
  const ti92 = caisson.make(list.slice(2, 3), { calculator: 'ti92' });
  assert.deepEqual(ti92.calculatorFiles.map((f) => f.name), ['crates00.9xy']);
  assert.equal(Buffer.from(ti92.calculatorFiles[0].bytes).subarray(0, 8).toString('latin1'), '**TI92P*');
  assert.equal(ti92.batchFile, null);

  const texts = caisson.make(list, { calculator: 'none' });
  assert.deepEqual(texts.levelTexts.map((f) => f.name), ['crates02.txt', 'crates04.txt']);
  assert.deepEqual(texts.calculatorFiles, []);
  assert.deepEqual(texts.report, caisson.plan(list, false).reportLines);

  const refused = caisson.make(Array(257).fill(list[2]), { calculator: 'ti89' });
  assert.match(refused.refusal, /256/);
  assert.deepEqual([refused.levelTexts, refused.report, refused.complete], [[], [], false]);
});

test('levels: rows as bytes and tiles with the outside cleared', () => {
  const level = (rows) => `<Level Id="x">\r\n${rows.map((r) => `<L>${r}</L>\r\n`).join('')}</Level>\r\n`;
  const bytes = Buffer.from(`<LevelCollection>\r\n${level(['  ####', '###  #', '#.$@ #', '######'])}`
    + `${level(['#\xe9'])}</LevelCollection>\r\n`, 'latin1');
  const levels = new caisson.Levels(bytes);
  try {
    assert.equal(levels.count(), 2);
    assert.deepEqual(levels.rows(0).map((r) => Buffer.from(r).toString('latin1')), ['  ####', '###  #', '#.$@ #', '######']);
    assert.deepEqual([levels.rowCount(0), levels.columnCount(0)], [4, 6]);
    const { columns, rows, tiles } = levels.tiles(0);
    assert.deepEqual([columns, rows], [6, 4]);
    const names = caisson.palette().tiles.map((t) => t.name);
    const grid = [];
    for (let r = 0; r < rows; r++) grid.push(Array.from(tiles.subarray(r * columns, (r + 1) * columns), (t) => names[t]));
    assert.deepEqual(grid, [
      ['none', 'none', 'wall', 'wall', 'wall', 'wall'],
      ['wall', 'wall', 'wall', 'floor', 'floor', 'wall'],
      ['wall', 'goal', 'box', 'player', 'floor', 'wall'],
      ['wall', 'wall', 'wall', 'wall', 'wall', 'wall'],
    ]);
    assert.deepEqual(Array.from(levels.tiles(1).tiles, (t) => names[t]), ['wall', 'unknown']);
    assert.deepEqual(Buffer.from(levels.rows(1)[0]), Buffer.from('#\xe9', 'latin1'));
  } finally {
    levels.delete();
  }
});

test('levels: a picture laid out by the converter; tileShapes: what each tile kind shows', () => {
  const level = (rows) => `<Level Id="x">\r\n${rows.map((r) => `<L>${r}</L>\r\n`).join('')}</Level>\r\n`;
  const large = Array.from({ length: 300 }, (_, r) => (r % 299 ? `#${' '.repeat(148)}${'.'.repeat(150)}#` : '#'.repeat(300)));
  const bytes = Buffer.from(`<LevelCollection>\r\n${level(['  ####', '###  #', '#.$@x#', '######'])}${level(large)}</LevelCollection>\r\n`, 'latin1');
  const levels = new caisson.Levels(bytes);
  try {
    const names = caisson.palette().tiles.map((t) => t.name);
    const picture = levels.picture(0, 60, 50);
    assert.deepEqual([picture.columns, picture.rows, picture.block, picture.tile, picture.left, picture.top], [6, 4, 1, 10, 0, 5]);
    assert.deepEqual(Array.from(picture.cells.subarray(12, 18), (t) => names[t]), ['wall', 'goal', 'box', 'player', 'unknown', 'wall']);
    assert.equal(picture.detailed, true);
    const shapes = caisson.tileShapes(picture.tile, picture.detailed);
    const kinds = (code) => shapes[code].map((s) => s.kind);
    assert.deepEqual(shapes[0], []);
    assert.deepEqual(kinds(2), ['rect', 'rect', 'rect', 'rect', 'rect']);
    assert.deepEqual(kinds(3), ['rect', 'polygon']);
    assert.deepEqual(kinds(8), ['rect', 'polyline', 'ellipse', 'rect']);
    const [floor, goal] = shapes[3];
    assert.deepEqual([floor.x, floor.y, floor.width, floor.height, floor.fill, floor.line], [0, 0, 10, 10, 'rgb(236,230,214)', null]);
    assert.deepEqual(goal.points, [5, 3, 7, 5, 5, 7, 3, 5]);
    assert.deepEqual([goal.fill, goal.line, goal.lineWidth], ['rgb(217,70,95)', 'rgb(155,50,68)', 1]);
    // Tiles from 12 pixels show the player's highlight.
    const highlight = caisson.tileShapes(20, true)[6][2];
    assert.deepEqual([highlight.kind, highlight.fill, highlight.line], ['ellipse', 'rgba(255,255,255,0.5882)', null]);
    assert.equal(shapes[8][1].points.length % 2, 0);
    assert.deepEqual(caisson.tileShapes(6, false)[8].map((s) => s.kind), ['rect']);

    // 300 × 300 tiles in 100 × 80 pixels: a cell for each 4 × 4 of them.
    const blocks = levels.picture(1, 100, 80);
    assert.deepEqual([blocks.columns, blocks.rows, blocks.block, blocks.cells.length, blocks.detailed], [75, 75, 4, 75 * 75, false]);
    assert.deepEqual([names[blocks.cells[75 + 1]], names[blocks.cells[75 + 60]]], ['floor', 'goal']);
    assert.ok(blocks.tile < 2 && blocks.left === 10 && blocks.top === 0, JSON.stringify(blocks));
    assert.equal(levels.picture(1, 0, 80).cells.length, 0);
    assert.throws(() => levels.picture(2, 100, 80));
  } finally {
    levels.delete();
  }
});

test('palette: every tile kind with the window\'s colours', () => {
  const palette = caisson.palette();
  assert.deepEqual(palette.tiles.map((t) => [t.code, t.name, t.colour]), [
    [0, 'none', null],
    [1, 'floor', '#ece6d6'],
    [2, 'wall', '#4f5d75'],
    [3, 'goal', '#d9465f'],
    [4, 'box', '#c8893b'],
    [5, 'boxOnGoal', '#3fa34d'],
    [6, 'player', '#2d6cdf'],
    [7, 'playerOnGoal', '#2d6cdf'],
    [8, 'unknown', '#ff00ff'],
  ]);
  assert.deepEqual(palette.tiles[2].rgb, [0x4f, 0x5d, 0x75]);
  assert.equal(palette.mostLevelCells, 1 << 22);
  assert.deepEqual([...'#-_ .$*@+x'].map((c) => caisson.tileOf(c.charCodeAt(0))), [2, 1, 1, 1, 3, 4, 5, 6, 7, 8]);
});

test('earlierRun: the core\'s files of an earlier run among a folder\'s names', () => {
  const found = caisson.earlierRun(
    ['crates10.89y', 'notes.txt', 'crates00.89y', 'crates02.txt', 'Crates03.txt', 'crates100.9xy', 'crates1.txt'],
    ['crates00.89y', 'crates00.txt'],
    'TI files',
    [],
  );
  assert.deepEqual(found.names, ['crates02.txt', 'crates10.89y', 'crates100.9xy']);
  assert.match(found.warning, /^TI files holds 3 files of an earlier run/);
  // The question's sentence ends in one full stop, or in the ellipsis alone.
  assert.equal(found.question, `${found.warning}.`);
  // Asked as the window asks when it has no trash: keeping them first,
  // Cancel last.
  assert.equal(found.detail, 'Beside the new files they would be uploaded with them. '
    + 'Keep them, delete them for good (they cannot be put back), or cancel and write nothing?');
  assert.deepEqual(found.answers, [
    { text: 'Keep them', deletes: false, cancels: false },
    { text: 'Delete them for good', deletes: true, cancels: false },
    { text: 'Cancel', deletes: false, cancels: true }]);
  assert.equal(caisson.earlierRun(['crates01.89y', 'crates02.89y', 'crates03.89y', 'crates04.89y'], [], 'x', []).question,
    'x holds 4 files of an earlier run that this run does not replace: crates01.89y, crates02.89y, crates03.89y, \u2026');
  assert.deepEqual(caisson.earlierRun(['crates00.89y'], ['crates00.89y'], 'x', []), { names: [], warning: null, question: null });
  // A listed collection saved under a run's name is never one.
  assert.deepEqual(caisson.earlierRun(['crates05.txt', 'crates06.txt'], [], 'x', ['crates05.txt']).names, ['crates06.txt']);
});

test('visibleName: what the page shows of a name, from the core', () => {
  assert.equal(caisson.visibleName('a\u202Eslc.txt.slc'), 'a\\u202Eslc.txt.slc');
  assert.equal(caisson.visibleName('x\u200B\u2066\t\u{E0041}.slc'), 'x\\u200B\\u2066\\x09\\U000E0041.slc');
  assert.equal(caisson.visibleName('C:\\sets\\café ❤️.slc'), 'C:\\sets\\café ❤️.slc');
});
