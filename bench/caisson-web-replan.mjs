// The page's replan under node, with the built module:
//   node bench/caisson-web-replan.mjs WEB_DIR [COLLECTIONS] [RUNS]
// over COLLECTIONS (256 by default) collections of 64 KB (whole levels, as
// bench/caisson-web-browser makes them), outside split mode: a plan from the
// kept summaries (planSummaries, what the page does on each edit of the list;
// in split mode too)
// against a plan that reads every collection's bytes again (plan(), twice:
// the run's mode and what each collection holds), and the time to read the
// summaries once.
import { createRequire } from 'node:module';
import path from 'node:path';

const [webDir, countText = '256', runsText = '20'] = process.argv.slice(2);
const count = Number(countText);
const runs = Number(runsText);
const caisson = await createRequire(import.meta.url)(path.resolve(webDir, 'site', 'caisson.js'))();

// A collection as bench/caisson-web-browser makes it: as many whole levels
// as fit, then blanks after its end to exactly 65536 bytes (a collection cut
// inside a level holds none, and every entry would plan as "no levels").
let text = '<?xml version="1.0" encoding="ISO-8859-1"?>\r\n<SokobanLevels>\r\n';
text += '  <Title>Bench</Title>\r\n  <LevelCollection Copyright="bench">\r\n';
const end = '  </LevelCollection>\r\n</SokobanLevels>\r\n';
for (let id = 1; ; id++) {
  let level = `    <Level Id="${id}" Width="19" Height="10">\r\n`;
  for (let row = 0; row < 10; row++) level += `      <L>${'  ####  #$ .@*+ ###'.slice(0, 12 + (row * 3) % 8)}</L>\r\n`;
  level += '    </Level>\r\n';
  if ((text + level + end).length > 65536) break;
  text += level;
}
text = (text + end).padEnd(65536, ' ');
const bytes = new Uint8Array(Buffer.from(text, 'latin1'));
const list = Array.from({ length: count }, (_, i) => ({ name: `c${String(i).padStart(3, '0')}.slc`, bytes: bytes.slice() }));

const time = (what, f) => {
  const ms = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    f();
    ms.push(performance.now() - start);
  }
  ms.sort((a, b) => a - b);
  console.log(`${what}: median ${ms[ms.length >> 1].toFixed(2)} ms, min ${ms[0].toFixed(2)}, max ${ms.at(-1).toFixed(2)} (${runs} runs)`);
};

let summaries;
time(`summarise ${count} collections once`, () => { summaries = list.map(({ bytes }) => caisson.summarise(bytes)); });
const kept = list.map(({ name }, i) => ({ name, summary: summaries[i] }));
const levels = summaries[0].levelCount;
console.log(`${count} collections of ${bytes.length} bytes, ${levels} levels each`);
time(`replan from kept summaries (planSummaries)`, () => caisson.planSummaries(kept, false));
time(`  the same in split mode`, () => caisson.planSummaries(kept, true));
time(`replan by reading the bytes again (plan, both modes)`, () => { caisson.plan(list, false); caisson.plan(list, true); });
