// The page's replan under node, with the built module:
//   node bench/caisson-web-replan.mjs WEB_DIR [COLLECTIONS] [RUNS]
// over COLLECTIONS (256 by default) collections of 64 KB (those of
// bench/caisson-web-headless), outside split mode: a plan from the kept
// summaries (planSummaries, what the page does on each edit of the list)
// against a plan that reads every collection's bytes again (plan(), twice:
// the run's mode and what each collection holds), and the time to read the
// summaries once.
import { createRequire } from 'node:module';
import path from 'node:path';

const [webDir, countText = '256', runsText = '20'] = process.argv.slice(2);
const count = Number(countText);
const runs = Number(runsText);
const caisson = await createRequire(import.meta.url)(path.resolve(webDir, 'site', 'caisson.js'))();

let text = '<?xml version="1.0" encoding="ISO-8859-1"?>\r\n<SokobanLevels>\r\n';
text += '  <Title>Bench</Title>\r\n  <LevelCollection Copyright="bench">\r\n';
for (let id = 1; id <= 258; id++) {
  text += `    <Level Id="${id}" Width="19" Height="10">\r\n`;
  for (let row = 0; row < 10; row++) text += `      <L>${'  ####  #$ .@*+ ###'.slice(0, 12 + (row * 3) % 8)}</L>\r\n`;
  text += '    </Level>\r\n';
}
text += '  </LevelCollection>\r\n</SokobanLevels>\r\n';
const bytes = new Uint8Array(65536);
bytes.set(Buffer.from(text, 'latin1').subarray(0, 65536));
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
time(`replan from kept summaries (planSummaries)`, () => caisson.planSummaries(kept, false));
time(`replan by reading the bytes again (plan, both modes)`, () => { caisson.plan(list, false); caisson.plan(list, true); });
