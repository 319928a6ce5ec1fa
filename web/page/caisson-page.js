// Caisson's page: the list of collections, their levels as pictures, the
// options, Make calculator files, and the report and summary. A classic
// script (a page opened from file:// may not load modules). Every rule is
// the module's (caisson.js): the plan, the files, the summary, the tiles
// and colours, the files of an earlier run; this script asks and shows.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const ui = {
    open: $('open'), paste: $('paste'), input: $('open-input'), list: $('list'), empty: $('empty'), total: $('total'),
    moveUp: $('move-up'), moveDown: $('move-down'), remove: $('remove'), clear: $('clear'),
    split: $('split'), extras: $('extras'), saveChoice: $('save-choice'), make: $('make'),
    status: $('status'), levelsAbout: $('levels-about'), pictures: $('pictures'),
    summary: $('summary'), report: $('report'), batch: $('batch'),
    copy: $('copy-report'), saveReport: $('save-report'),
    levelDialog: $('level-dialog'), levelTitle: $('level-dialog-title'), levelCanvas: $('level-canvas'),
    levelPrevious: $('level-previous'), levelNext: $('level-next'), levelClose: $('level-close'),
    askDialog: $('ask-dialog'), askText: $('ask-text'), askDetail: $('ask-detail'), askButtons: $('ask-buttons'),
    dropHint: $('drop-hint'),
  };

  const ZIP_NAME = 'crates.zip';

  let caisson = null;       // the module, once loaded
  let palette = null;
  let entries = [];         // {id, name, bytes (Uint8Array or null), summary}, in list order
  let nextId = 1;
  let selected = -1;
  let plan = null;
  let held = null;          // the plan whose entries say what each collection holds
  let made = null;          // the last Make: {report, summary, failure, batchLines}
  let busy = false;
  let pending = [];         // files added before the module was ready

  // ---- Texts of the list, as the window words them ----

  function sizeText(bytes) {
    if (bytes < 1024) return `${bytes} bytes`;
    if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
    return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
  }
  function fitClass(e) {
    if (e.outcome === 'unreadable') return 'bad';
    return e.holdsNoLevels || e.outcome === 'oversize' ? 'warning' : 'fits';
  }
  function notesText(e, holding) {
    const notes = [];
    if (e.listedTwice) notes.push('listed twice');
    if (holding.unknownCharacters > 0) notes.push('unknown characters');
    return notes.join(' · ');
  }
  function holdsText(e) {
    if (e.outcome === 'unreadable') return '';
    if (!e.scanned) return `over ${sizeText(held.previewSizeLimit)}`;
    if (e.levelCount === 0) return sizeText(e.size);
    const levels = e.levelCount === 1 ? '1 level' : `${e.levelCount.toLocaleString()} levels`;
    return `${levels} · ${sizeText(e.size)}`;
  }
  function characterText(byte) {
    if (byte > 0x20 && byte < 0x7f) return `\u201c${String.fromCharCode(byte)}\u201d`;
    return `the byte 0x${byte.toString(16).toUpperCase().padStart(2, '0')}`;
  }
  function fitExplanation(e, holding) {
    let text;
    if (e.outcome === 'converted') {
      if (e.holdsNoLevels) text = 'No level found in it: Make writes a level text without levels.';
      else text = e.levelTexts > 1
        ? 'Make writes its levels into level texts that each fit one calculator variable.'
        : 'Make writes its levels into a level text.';
    } else if (e.outcome === 'oversize') {
      text = e.oversize === 'levelTooLarge'
        ? 'A level is too large for a calculator variable: Make skips it.'
        : e.oversize === 'levelTextTooLong'
          ? `Its level text is longer than ${plan.levelTextLimit.toLocaleString()} bytes: Make skips it.`
          : `Longer than ${plan.sizeLimit.toLocaleString()} bytes: Make skips it.`;
    } else {
      text = 'Missing, not a file, or cannot be read: Make skips it.';
    }
    if (e.listedTwice) text += '\nListed twice: Make converts it each time.';
    if (holding.unknownCharacters > 0) {
      const count = holding.unknownCharacters === 1 ? '1 character' : `${holding.unknownCharacters.toLocaleString()} characters`;
      text += `\n${count} the game does not know, the first ${characterText(holding.firstUnknown)} in level ${holding.firstUnknownLevel}.`;
    }
    return text;
  }

  // A name as the page shows it: the module writes the characters that would
  // hide or reorder it (a right-to-left override, zero-width characters,
  // controls) as escapes such as \u202E. Files keep the names as they are.
  // Each name is asked once: the list, the report and the captions show
  // the same names again and again.
  const shownNames = new Map();
  const shownName = (name) => {
    let shown = shownNames.get(name);
    if (shown === undefined) {
      if (shownNames.size > 10000) shownNames.clear();
      shown = caisson.visibleName(name);
      shownNames.set(name, shown);
    }
    return shown;
  };

  function setStatus(text, error) {
    ui.status.textContent = text;
    ui.status.classList.toggle('error', !!error);
  }

  // ---- The list ----

  // The list or an option changed: a Make's report and summary no longer
  // tell what Make would do, the plan's report does. The plan is made from
  // the summaries kept since each collection was read: nothing is read again.
  function replan() {
    made = null;
    const list = entries.map(({ name, summary }) => ({ name, summary }));
    plan = caisson ? caisson.planSummaries(list, ui.split.checked) : null;
    // What each collection holds, as far as a preview reads it: the
    // summaries are a preview's in either mode.
    held = plan;
    renderList();
    renderReport();
  }

  function renderList() {
    document.body.classList.toggle('list-empty', entries.length === 0);
    const list = ui.list;
    list.textContent = '';
    entries.forEach((entry, i) => {
      const item = document.createElement('li');
      item.id = `entry-${entry.id}`;
      item.setAttribute('role', 'option');
      item.setAttribute('aria-selected', String(i === selected));
      item.draggable = true;
      item.dataset.index = String(i);
      const planned = plan && plan.entries[i];
      const holding = held && held.entries[i];
      const number = document.createElement('span');
      number.className = 'number';
      number.textContent = planned ? planned.numbers : '';
      const name = document.createElement('span');
      name.className = 'name';
      name.textContent = shownName(entry.name);
      const details = document.createElement('span');
      details.className = 'details';
      if (planned) {
        const fit = document.createElement('span');
        fit.className = `fit ${fitClass(planned)}`;
        fit.textContent = planned.fit;
        details.append(fit);
        const holds = holdsText(holding);
        if (holds) details.append(`  ·  ${holds}`);
        const notes = notesText(planned, holding);
        if (notes) {
          const span = document.createElement('span');
          span.className = 'notes';
          span.textContent = `  ·  ${notes}`;
          details.append(span);
        }
        item.title = `${shownName(entry.name)}\n${fitExplanation(planned, holding)}`;
        item.setAttribute('aria-label', `${planned.numbers} ${shownName(entry.name)}, ${details.textContent.replace(/\s+·\s+/g, ', ')}`);
      } else {
        details.textContent = 'reading…';
      }
      item.append(number, name, details);
      list.append(item);
    });
    if (selected >= 0) list.setAttribute('aria-activedescendant', `entry-${entries[selected].id}`);
    else list.removeAttribute('aria-activedescendant');
    // A run that would be refused would write no total.
    ui.total.textContent = plan && entries.length
      ? `${entries.length} ${entries.length === 1 ? 'collection' : 'collections'} · ${plan.refusal || plan.totalLine}`
        + (plan.nameClashWarning ? ` · Warning: ${plan.nameClashWarning}.` : '')
      : '';
    updateButtons();
  }

  function updateButtons() {
    const has = selected >= 0;
    ui.moveUp.disabled = !has || selected === 0 || busy;
    ui.moveDown.disabled = !has || selected === entries.length - 1 || busy;
    ui.remove.disabled = !has || busy;
    ui.clear.disabled = entries.length === 0 || busy;
    ui.make.disabled = busy;
    ui.make.setAttribute('aria-busy', String(busy));
  }

  function select(index, focusList) {
    if (entries.length === 0) index = -1;
    else index = Math.max(0, Math.min(entries.length - 1, index));
    const changed = index !== selected;
    selected = index;
    for (const item of ui.list.children) item.setAttribute('aria-selected', String(Number(item.dataset.index) === index));
    if (index >= 0) {
      ui.list.setAttribute('aria-activedescendant', `entry-${entries[index].id}`);
      ui.list.children[index].scrollIntoView({ block: 'nearest' });
    }
    if (focusList) ui.list.focus();
    updateButtons();
    if (changed) showLevels();
  }

  function move(from, to) {
    if (busy || from < 0 || to < 0 || from >= entries.length || to >= entries.length || from === to) return;
    const [entry] = entries.splice(from, 1);
    entries.splice(to, 0, entry);
    selected = to;
    replan();
    ui.list.children[to].scrollIntoView({ block: 'nearest' });
  }

  function removeSelected() {
    if (busy || selected < 0) return;
    const [removed] = entries.splice(selected, 1);
    converter.call('forget', [removed.id]);
    const next = Math.min(selected, entries.length - 1);
    selected = -1;
    replan();
    select(next);
    if (entries.length === 0) showLevels();
  }

  function clearList() {
    if (busy) return;
    converter.call('forget', entries.map((e) => e.id));
    entries = [];
    selected = -1;
    replan();
    showLevels();
  }

  // Reads the files' bytes (null for one that cannot be read) and adds them.
  async function addFiles(files) {
    if (files.length === 0) return;
    setStatus(`Reading ${files.length === 1 && caisson ? shownName(files[0].name) : `${files.length} ${files.length === 1 ? 'collection' : 'collections'}`}…`);
    // A few files at a time: starting every read at once is one long task.
    const read = files.map((file) => ({ id: nextId++, name: file.name, bytes: null }));
    let next = 0;
    await Promise.all(Array.from({ length: Math.min(8, files.length) }, async () => {
      for (let i = next++; i < files.length; i = next++) {
        try {
          read[i].bytes = new Uint8Array(await files[i].arrayBuffer());
        } catch {
          read[i].bytes = null;
        }
      }
    }));
    if (!caisson) {
      pending.push(...read);
      setStatus('Loading the converter…');
      return;
    }
    try {
      await summarise(read);
    } catch (error) {
      setStatus(`Reading stopped: ${error.message}`, true);
      return;
    }
    const first = entries.length;
    entries.push(...read);
    setStatus(`Added ${read.length === 1 ? shownName(read[0].name) : `${read.length} collections`}.`);
    selected = -1;
    replan();
    // The first added selected, its pictures drawn, in a task of its own,
    // unless something else has been selected meanwhile.
    await new Promise((resolve) => setTimeout(resolve, 0));
    const at = entries.indexOf(read[0]);
    if (selected === -1) select(at >= 0 ? at : first);
  }

  // ---- Dropping files and folders ----

  function readAllEntries(reader) {
    return new Promise((resolve) => {
      const all = [];
      const next = () => reader.readEntries((batch) => {
        if (batch.length === 0) resolve(all);
        else { all.push(...batch); next(); }
      }, () => resolve(all));
      next();
    });
  }
  const fileOf = (entry) => new Promise((resolve) => entry.file(resolve, () => resolve(null)));

  const byName = (a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0);
  // A folder's collections: .slc and text level files, but not the level
  // texts of a run (crates00.txt), as in the core's IsCollectionFileName.
  const isCollection = (name) => /\.(slc|txt|sok|xsb)$/i.test(name) && !/^crates\d{2,3}\.txt$/.test(name);

  // A dropped item's files: a folder's collections sorted by name, a file as
  // it is. Chromium gives handles (getAsFileSystemHandle, which also work in
  // a page opened from file://), other browsers entries (webkitGetAsEntry);
  // the plain file is the last resort. Resolves to null when nothing could
  // be read.
  async function filesOfItem(handle, entry, plain) {
    try {
      const h = await handle;
      if (h && h.kind === 'directory') {
        const files = [];
        for await (const inside of h.values()) {
          if (inside.kind === 'file' && isCollection(inside.name)) files.push(inside);
        }
        return Promise.all(files.sort(byName).map((f) => f.getFile()));
      }
      if (h && h.kind === 'file') return [await h.getFile()];
    } catch {
      // The entry may still be read.
    }
    if (entry && entry.isDirectory) {
      const inside = (await readAllEntries(entry.createReader())).filter((e) => e.isFile && isCollection(e.name)).sort(byName);
      const files = (await Promise.all(inside.map(fileOf))).filter((f) => f);
      return files.length || inside.length === 0 ? files : null;
    }
    if (entry && entry.isFile) {
      const file = await fileOf(entry);
      if (file) return [file];
    }
    return plain ? [plain] : null;
  }

  // What was dropped, in order; the names of folders that could not be read.
  // The items are taken at once: a drop's data is gone after the event.
  function readDrop(dataTransfer) {
    const items = [...(dataTransfer.items || [])].filter((item) => item.kind === 'file');
    const plain = [...dataTransfer.files];
    const taken = items.map((item, i) => ({
      handle: item.getAsFileSystemHandle ? item.getAsFileSystemHandle().catch(() => null) : null,
      entry: item.webkitGetAsEntry ? item.webkitGetAsEntry() : null,
      plain: plain[i] || null,
    }));
    if (taken.length === 0) return Promise.resolve({ files: plain, unread: [] });
    return (async () => {
      const files = [];
      const unread = [];
      for (const { handle, entry, plain: file } of taken) {
        const found = await filesOfItem(handle, entry, entry && entry.isDirectory ? null : file);
        if (found) files.push(...found);
        else unread.push((entry && entry.name) || (file && file.name) || 'a dropped item');
      }
      return { files, unread };
    })();
  }

  let dragDepth = 0;
  let dragged = -1;
  const carriesFiles = (event) => event.dataTransfer && [...event.dataTransfer.types].includes('Files');
  document.addEventListener('dragenter', (event) => {
    if (!carriesFiles(event)) return;
    dragDepth++;
    ui.dropHint.hidden = false;
  });
  document.addEventListener('dragleave', (event) => {
    if (!carriesFiles(event)) return;
    if (--dragDepth <= 0) { dragDepth = 0; ui.dropHint.hidden = true; }
  });
  document.addEventListener('dragover', (event) => {
    if (carriesFiles(event)) { event.preventDefault(); event.dataTransfer.dropEffect = 'copy'; }
  });
  document.addEventListener('drop', async (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    dragDepth = 0;
    ui.dropHint.hidden = true;
    if (busy) return;
    const { files, unread } = await readDrop(event.dataTransfer);
    await addFiles(files);
    if (unread.length) {
      const named = caisson ? unread.map(shownName).join(', ') : `${unread.length} dropped ${unread.length === 1 ? 'item' : 'items'}`;
      setStatus(`${named} could not be read: open its collections with Open collections….`, true);
    }
  });

  // Reordering by dragging an entry.
  const itemOf = (target) => target instanceof Element ? target.closest('#list li') : null;
  function clearDropMarks() {
    for (const item of ui.list.children) item.classList.remove('drop-before', 'drop-after', 'dragging');
  }
  ui.list.addEventListener('dragstart', (event) => {
    const item = itemOf(event.target);
    if (!item || busy) return;
    dragged = Number(item.dataset.index);
    item.classList.add('dragging');
    event.dataTransfer.effectAllowed = 'move';
    event.dataTransfer.setData('text/plain', entries[dragged].name);
  });
  ui.list.addEventListener('dragover', (event) => {
    const item = itemOf(event.target);
    if (dragged < 0 || !item) return;
    event.preventDefault();
    const box = item.getBoundingClientRect();
    const after = event.clientY > box.top + box.height / 2;
    for (const other of ui.list.children) other.classList.remove('drop-before', 'drop-after');
    item.classList.add(after ? 'drop-after' : 'drop-before');
  });
  ui.list.addEventListener('drop', (event) => {
    const item = itemOf(event.target);
    if (dragged < 0 || !item) return;
    event.preventDefault();
    event.stopPropagation();
    let to = Number(item.dataset.index) + (item.classList.contains('drop-after') ? 1 : 0);
    if (to > dragged) to--;
    const from = dragged;
    dragged = -1;
    clearDropMarks();
    move(from, to);
  });
  ui.list.addEventListener('dragend', () => { dragged = -1; clearDropMarks(); });

  ui.list.addEventListener('click', (event) => {
    const item = itemOf(event.target);
    if (item) select(Number(item.dataset.index), true);
  });
  ui.list.addEventListener('focus', () => { if (selected < 0 && entries.length) select(0); });
  ui.list.addEventListener('keydown', (event) => {
    const last = entries.length - 1;
    let handled = true;
    if (event.altKey && event.key === 'ArrowUp') move(selected, selected - 1);
    else if (event.altKey && event.key === 'ArrowDown') move(selected, selected + 1);
    else if (event.key === 'ArrowUp') select(selected - 1);
    else if (event.key === 'ArrowDown') select(selected + 1);
    else if (event.key === 'Home') select(0);
    else if (event.key === 'End') select(last);
    else if (event.key === 'Delete' || event.key === 'Backspace') removeSelected();
    else handled = false;
    if (handled) event.preventDefault();
  });

  // Pasted levels: one entry of the text, named by the module (its
  // "Collection:" note, or "Pasted levels N"), read and made as a file of
  // those bytes is.
  let pastedCount = 0;
  function addPasted(text) {
    if (!text || !text.trim()) {
      setStatus('The clipboard holds no text: nothing added.', true);
      return;
    }
    const bytes = new TextEncoder().encode(text);
    const number = pastedCount + 1;
    const name = caisson ? caisson.pastedName(bytes, number) : `Pasted levels ${number}`;
    if (name === `Pasted levels ${number}`) pastedCount = number;
    addFiles([new File([bytes], name)]);
  }
  document.addEventListener('paste', (event) => {
    const target = event.target;
    // Text fields keep their own paste.
    if (target && (target.isContentEditable || /^(INPUT|TEXTAREA)$/.test(target.tagName))) return;
    event.preventDefault();
    addPasted(event.clipboardData ? event.clipboardData.getData('text/plain') : '');
  });
  ui.paste.addEventListener('click', async () => {
    let text;
    try {
      text = await navigator.clipboard.readText();
    } catch {
      setStatus('The browser does not let the page read the clipboard: press Ctrl+V instead.', true);
      return;
    }
    addPasted(text);
  });

  ui.open.addEventListener('click', () => ui.input.click());
  ui.input.addEventListener('change', () => {
    const files = [...ui.input.files];
    ui.input.value = '';
    addFiles(files);
  });
  ui.moveUp.addEventListener('click', () => move(selected, selected - 1));
  ui.moveDown.addEventListener('click', () => move(selected, selected + 1));
  ui.remove.addEventListener('click', removeSelected);
  ui.clear.addEventListener('click', clearList);
  ui.split.addEventListener('change', () => { if (caisson) replan(); });

  // ---- Pictures ----

  // Qt's lighter and darker for these colours: the value scaled, the hue and
  // saturation kept.
  function scaled(rgb, factor) {
    const [r, g, b] = rgb.map((c) => Math.min(255, Math.round(c * factor)));
    return `rgb(${r},${g},${b})`;
  }
  const darker = (rgb, factor = 160) => scaled(rgb, 100 / factor);
  const lighter = (rgb, factor) => scaled(rgb, factor / 100);
  const lineWidth = (tile, fraction) => Math.max(1, Math.round(tile * fraction));

  function paintTile(c, code, x, y, s, detailed) {
    const t = palette.tiles;
    const name = t[code].name;
    const rgb = (n) => t.find((tile) => tile.name === n).rgb;
    const colour = (n) => t.find((tile) => tile.name === n).colour;
    if (name === 'wall') {
      c.fillStyle = colour('wall');
      c.fillRect(x, y, s, s);
      if (!detailed) return;
      const w = lineWidth(s, 0.09);
      c.fillStyle = lighter(rgb('wall'), 135);
      c.fillRect(x, y, s, w);
      c.fillRect(x, y, w, s);
      c.fillStyle = darker(rgb('wall'), 145);
      c.fillRect(x, y + s - w, s, w);
      c.fillRect(x + s - w, y, w, s);
      return;
    }
    if (name === 'unknown') {
      c.fillStyle = colour('unknown');
      c.fillRect(x, y, s, s);
      if (!detailed) return;
      c.save();
      c.strokeStyle = '#fff';
      c.lineWidth = Math.max(1, s * 0.11);
      c.lineCap = 'round';
      c.lineJoin = 'round';
      c.beginPath();
      c.moveTo(x + 0.33 * s, y + 0.36 * s);
      c.ellipse(x + 0.5 * s, y + 0.33 * s, 0.17 * s, 0.15 * s, 0, Math.PI, Math.PI * 7 / 3);
      c.quadraticCurveTo(x + 0.5 * s, y + 0.52 * s, x + 0.5 * s, y + 0.62 * s);
      c.stroke();
      c.fillStyle = '#fff';
      c.beginPath();
      c.arc(x + 0.5 * s, y + 0.79 * s, s * 0.075, 0, Math.PI * 2);
      c.fill();
      const line = lineWidth(s, 0.05);
      c.strokeStyle = darker(rgb('unknown'), 200);
      c.lineWidth = line;
      c.strokeRect(x + line / 2, y + line / 2, s - line, s - line);
      c.restore();
      return;
    }
    c.fillStyle = colour('floor');
    c.fillRect(x, y, s, s);
    const cx = x + s / 2;
    const cy = y + s / 2;
    if (name === 'goal') {
      const r = s * (detailed ? 0.2 : 0.3);
      c.beginPath();
      c.moveTo(cx, cy - r); c.lineTo(cx + r, cy); c.lineTo(cx, cy + r); c.lineTo(cx - r, cy);
      c.closePath();
      c.fillStyle = colour('goal');
      c.fill();
      if (detailed) {
        c.strokeStyle = darker(rgb('goal'), 140);
        c.lineWidth = lineWidth(s, 0.04);
        c.stroke();
      }
    } else if (name === 'box' || name === 'boxOnGoal') {
      if (!detailed) {
        c.fillStyle = colour(name);
        c.fillRect(x + s * 0.12, y + s * 0.12, s * 0.76, s * 0.76);
        return;
      }
      const ox = x + s * 0.1;
      const oy = y + s * 0.1;
      const os = s * 0.8;
      c.beginPath();
      if (c.roundRect) c.roundRect(ox, oy, os, os, s * 0.08);
      else c.rect(ox, oy, os, os);
      c.fillStyle = colour(name);
      c.fill();
      c.strokeStyle = darker(rgb(name), 190);
      c.lineWidth = lineWidth(s, 0.07);
      c.stroke();
      if (s >= 12) {
        c.strokeStyle = darker(rgb(name), 150);
        c.lineWidth = lineWidth(s, 0.05);
        c.strokeRect(ox + s * 0.14, oy + s * 0.14, os - s * 0.28, os - s * 0.28);
      }
    } else if (name === 'player' || name === 'playerOnGoal') {
      if (name === 'playerOnGoal') {
        c.beginPath();
        c.arc(cx, cy, s * 0.42, 0, Math.PI * 2);
        c.strokeStyle = colour('goal');
        c.lineWidth = Math.max(1, s * 0.09);
        c.stroke();
      }
      const r = s * 0.3;
      c.beginPath();
      c.arc(cx, cy, r, 0, Math.PI * 2);
      c.fillStyle = colour('player');
      c.fill();
      if (detailed) {
        c.strokeStyle = darker(rgb('player'), 170);
        c.lineWidth = lineWidth(s, 0.05);
        c.stroke();
        if (s >= 12) {
          c.beginPath();
          c.arc(cx - r * 0.4, cy - r * 0.4, r * 0.22, 0, Math.PI * 2);
          c.fillStyle = 'rgba(255,255,255,0.59)';
          c.fill();
        }
      }
    }
  }

  // Draws a level's tiles centred in the canvas, on whole pixels.
  function paintLevel(canvas, grid) {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
    canvas.width = width;
    canvas.height = height;
    const c = canvas.getContext('2d');
    c.clearRect(0, 0, width, height);
    if (!grid || !grid.tiles || grid.columns === 0 || grid.rows === 0) return;
    let tile = Math.min(width / grid.columns, height / grid.rows);
    if (tile >= 2) tile = Math.floor(tile);
    const ox = Math.round((width - tile * grid.columns) / 2);
    const oy = Math.round((height - tile * grid.rows) / 2);
    const detailed = tile >= 8;
    for (let r = 0; r < grid.rows; r++) {
      for (let col = 0; col < grid.columns; col++) {
        const code = grid.tiles[r * grid.columns + col];
        if (code !== 0) paintTile(c, code, ox + col * tile, oy + r * tile, tile, detailed);
      }
    }
  }

  let levels = null;        // the selected collection's caisson.Levels
  let levelCount = 0;
  let observer = null;
  let focusedPicture = 0;

  function closeLevels() {
    if (observer) observer.disconnect();
    observer = null;
    if (levels) levels.delete();
    levels = null;
    levelCount = 0;
    ui.pictures.textContent = '';
  }

  function levelLabel(i) {
    return `Level ${i + 1} of ${levelCount.toLocaleString()}`;
  }

  function showLevels() {
    closeLevels();
    const entry = entries[selected];
    const planned = entry && plan && plan.entries[selected];
    const holding = planned && held.entries[selected];
    if (!entry || !caisson) {
      ui.levelsAbout.textContent = entries.length ? 'Select a collection to see its levels.' : '';
      return;
    }
    const explanation = planned ? fitExplanation(planned, holding).replace(/\n/g, ' ') : '';
    if (!entry.bytes || (holding && !holding.scanned)) {
      ui.levelsAbout.textContent = `${shownName(entry.name)}: ${explanation}`;
      return;
    }
    levels = new caisson.Levels(entry.bytes);
    levelCount = levels.count();
    ui.levelsAbout.textContent = `${shownName(entry.name)}: ${levelCount === 1 ? '1 level' : `${levelCount.toLocaleString()} levels`}. ${explanation}`;
    const shown = levels;
    observer = new IntersectionObserver((seen) => {
      for (const item of seen) {
        if (!item.isIntersecting || shown !== levels) continue;
        observer.unobserve(item.target);
        const i = Number(item.target.dataset.level);
        paintLevel(item.target.querySelector('canvas'), levels.tiles(i));
        item.target.dataset.painted = 'true';
      }
    }, { root: ui.pictures, rootMargin: '200px' });
    const fragment = document.createDocumentFragment();
    let row = null;
    for (let i = 0; i < levelCount; i++) {
      if (!row) { row = document.createElement('div'); row.setAttribute('role', 'row'); row.style.display = 'contents'; }
      const picture = document.createElement('div');
      picture.className = 'picture';
      picture.setAttribute('role', 'gridcell');
      picture.tabIndex = i === 0 ? 0 : -1;
      picture.dataset.level = String(i);
      picture.setAttribute('aria-label', levelLabel(i));
      const canvas = document.createElement('canvas');
      canvas.setAttribute('aria-hidden', 'true');
      const caption = document.createElement('span');
      caption.textContent = `Level ${i + 1}`;
      caption.setAttribute('aria-hidden', 'true');
      picture.append(canvas, caption);
      row.append(picture);
      fragment.append(row);
      row = null;
    }
    ui.pictures.append(fragment);
    focusedPicture = 0;
    for (const picture of ui.pictures.querySelectorAll('.picture')) observer.observe(picture);
  }

  const pictureAt = (i) => ui.pictures.querySelector(`.picture[data-level="${i}"]`);
  function focusPicture(i) {
    if (levelCount === 0) return;
    i = Math.max(0, Math.min(levelCount - 1, i));
    const old = pictureAt(focusedPicture);
    if (old) old.tabIndex = -1;
    focusedPicture = i;
    const picture = pictureAt(i);
    picture.tabIndex = 0;
    picture.focus();
  }
  function picturesPerRow() {
    const pictures = ui.pictures.querySelectorAll('.picture');
    if (pictures.length < 2) return 1;
    const top = pictures[0].offsetTop;
    let n = 1;
    while (n < pictures.length && pictures[n].offsetTop === top) n++;
    return n;
  }
  ui.pictures.addEventListener('click', (event) => {
    const picture = event.target instanceof Element && event.target.closest('.picture');
    if (!picture) return;
    focusPicture(Number(picture.dataset.level));
    openLevel(Number(picture.dataset.level));
  });
  ui.pictures.addEventListener('keydown', (event) => {
    const keys = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -picturesPerRow(), ArrowDown: picturesPerRow(), Home: -Infinity, End: Infinity };
    if (event.key in keys) {
      event.preventDefault();
      const step = keys[event.key];
      focusPicture(Number.isFinite(step) ? focusedPicture + step : step < 0 ? 0 : levelCount - 1);
    } else if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      openLevel(focusedPicture);
    }
  });

  // ---- A level large ----

  let openIndex = 0;
  function paintOpenLevel() {
    ui.levelTitle.textContent = `${shownName(entries[selected].name)}: ${levelLabel(openIndex)}`;
    ui.levelCanvas.setAttribute('aria-label', levelLabel(openIndex));
    ui.levelPrevious.disabled = openIndex === 0;
    ui.levelNext.disabled = openIndex === levelCount - 1;
    paintLevel(ui.levelCanvas, levels.tiles(openIndex));
  }
  function openLevel(i) {
    if (!levels) return;
    openIndex = i;
    if (!ui.levelDialog.open) ui.levelDialog.showModal();
    paintOpenLevel();
  }
  function stepLevel(step) {
    const to = Math.max(0, Math.min(levelCount - 1, openIndex + step));
    if (to === openIndex) return;
    openIndex = to;
    paintOpenLevel();
  }
  ui.levelPrevious.addEventListener('click', () => stepLevel(-1));
  ui.levelNext.addEventListener('click', () => stepLevel(1));
  ui.levelClose.addEventListener('click', () => ui.levelDialog.close());
  ui.levelDialog.addEventListener('keydown', (event) => {
    if (event.key === 'ArrowLeft' || event.key === 'ArrowUp') { event.preventDefault(); stepLevel(-1); }
    if (event.key === 'ArrowRight' || event.key === 'ArrowDown') { event.preventDefault(); stepLevel(1); }
  });
  ui.levelDialog.addEventListener('close', () => { if (levelCount) focusPicture(openIndex); });
  window.addEventListener('resize', () => { if (ui.levelDialog.open) paintOpenLevel(); });

  // ---- Asking ----

  // Shows text and detail with one button per answer, the focus on the
  // answer focusIndex; resolves to the answer's index, or to cancelIndex
  // when the dialog is closed by Escape.
  function ask(text, detail, answers, cancelIndex, focusIndex = 0) {
    return new Promise((resolve) => {
      ui.askText.textContent = text;
      ui.askDetail.textContent = detail;
      ui.askButtons.textContent = '';
      let answer = cancelIndex;
      answers.forEach((label, i) => {
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = label;
        button.addEventListener('click', () => { answer = i; ui.askDialog.close(); });
        ui.askButtons.append(button);
      });
      ui.askDialog.addEventListener('close', () => resolve(answer), { once: true });
      ui.askDialog.showModal();
      ui.askButtons.children[focusIndex].focus();
    });
  }

  // ---- Make calculator files ----

  const calculator = () => document.querySelector('input[name="calculator"]:checked').value;
  const canPickFolder = () => typeof window.showDirectoryPicker === 'function';
  const savesToFolder = () => canPickFolder() && document.querySelector('input[name="save"]:checked').value === 'folder';
  const encode = (text) => new TextEncoder().encode(text);
  const reportText = (lines) => lines.map((line) => `${line}\r\n`).join('');

  function filesOf(result) {
    const files = result.calculatorFiles.filter((f) => f.ok).map((f) => ({ name: f.name, bytes: f.bytes }));
    if (ui.extras.checked) {
      files.push(...result.levelTexts.map((f) => ({ name: f.name, bytes: f.bytes })));
      files.push({ name: 'report.txt', bytes: encode(reportText(result.report)) });
      if (result.batchFile) files.push({ name: result.batchFile.name, bytes: result.batchFile.bytes });
    }
    return files;
  }

  // The zip, made a few files at a time, each few a task of its own, so
  // that the page keeps taking events while a large one is made. Its parts
  // as a Blob.
  function zipFiles(files) {
    return new Promise((resolve, reject) => {
      const parts = [];
      const zip = new window.fflate.Zip((error, chunk, final) => {
        if (error) { reject(error); return; }
        parts.push(chunk);
        if (final) resolve(new Blob(parts));
      });
      let next = 0;
      // The next few as a task of their own, without the wait that nested
      // timers get.
      const later = new MessageChannel();
      const some = () => {
        try {
          const end = performance.now() + 10;
          do {
            const file = new window.fflate.ZipDeflate(files[next].name, { level: 6 });
            zip.add(file);
            file.push(files[next].bytes, true);
          } while (++next < files.length && performance.now() < end);
          if (next < files.length) later.port2.postMessage(null);
          else { later.port1.close(); zip.end(); }
        } catch (error) {
          reject(error);
        }
      };
      later.port1.onmessage = some;
      if (files.length) some();
      else { later.port1.close(); zip.end(); }
    });
  }

  function download(name, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  // Writes each file whole: a writable stream replaces the file only when
  // it is closed, so an error leaves the earlier file as it was.
  async function writeInto(folder, files) {
    for (const file of files) {
      const handle = await folder.getFileHandle(file.name, { create: true });
      const writable = await handle.createWritable();
      try {
        await writable.write(file.bytes);
        await writable.close();
      } catch (error) {
        await writable.abort().catch(() => {});
        throw new Error(`${file.name} could not be written: ${error.message}`);
      }
    }
  }

  async function namesIn(folder) {
    const names = [];
    for await (const [name, handle] of folder.entries()) if (handle.kind === 'file') names.push(name);
    return names;
  }

  // The names among a folder's files whose bytes are a listed collection's:
  // the page has no paths to compare, and a file that holds a collection is
  // neither a file of an earlier run nor one to write over.
  async function listedIn(folder, names) {
    const listed = entries.filter((e) => e.bytes);
    const sizes = new Set(listed.map((e) => e.bytes.length));
    const found = [];
    for (const name of names) {
      let file;
      try {
        file = await (await folder.getFileHandle(name)).getFile();
      } catch {
        continue; // gone meanwhile, or not readable: not a collection to spare
      }
      if (!sizes.has(file.size)) continue;
      const bytes = new Uint8Array(await file.arrayBuffer());
      const entry = listed.find((e) => e.bytes.length === bytes.length && e.bytes.every((b, i) => b === bytes[i]));
      if (entry) found.push({ name, collection: entry.name });
    }
    return found;
  }

  async function makeFiles() {
    if (busy) return;
    if (!caisson) {
      setStatus('Loading the converter…');
      return;
    }
    if (entries.length === 0) {
      setStatus('Open one or more collections first.', true);
      ui.open.focus();
      return;
    }
    let folder = null;
    if (savesToFolder()) {
      try {
        folder = await window.showDirectoryPicker({ id: 'caisson', mode: 'readwrite' });
      } catch (error) {
        if (error.name !== 'AbortError') setStatus(`No folder: ${error.message}`, true);
        return;
      }
    }
    busy = true;
    updateButtons();
    setStatus('Making calculator files…');
    try {
      await new Promise((resolve) => setTimeout(resolve, 0));
      const shownFolder = folder ? folder.name : ZIP_NAME;
      performance.mark('caisson make start');
      const result = await converter.call('make', entries.map(({ id, name }) => ({ id, name })), {
        split: ui.split.checked, calculator: calculator(), batch: true,
        folder: shownFolder,
      });
      performance.measure('caisson make', 'caisson make start');
      if (result.refusal) {
        setStatus(result.refusal, true);
        return;
      }
      const files = filesOf(result);
      made = { report: result.report, summary: result.summary, failure: result.summaryTellsFailure, batchLines: result.plan.batchLines };
      if (files.length === 0) {
        setStatus('Nothing to save: no calculator file was made.', true);
      } else if (folder) {
        const names = await namesIn(folder);
        const listed = await listedIn(folder, names);
        const overwritten = listed.find((l) => files.some((f) => f.name === l.name));
        if (overwritten) {
          made = null;
          setStatus(`${shownName(overwritten.name)} in ${shownName(shownFolder)} holds the collection ${shownName(overwritten.collection)}: `
            + 'writing would overwrite it. Nothing was written.', true);
          return;
        }
        const earlier = caisson.earlierRun(names, files.map((f) => f.name), shownFolder, listed.map((l) => l.name));
        if (earlier.warning) {
          // A page has no trash: the safe answer has the focus.
          const answer = await ask(shownName(earlier.question),
            'Beside the new files they would be uploaded with them. Delete them for good (they cannot be put back), keep them, or cancel and write nothing?',
            ['Delete them for good', 'Keep them', 'Cancel'], 2, 1);
          if (answer === 2) { made = null; setStatus('Cancelled: nothing was written.'); return; }
          if (answer === 0) for (const name of earlier.names) await folder.removeEntry(name);
        }
        await writeInto(folder, files);
        setStatus(`${files.length} ${files.length === 1 ? 'file' : 'files'} saved in ${shownFolder}.`);
      } else {
        const zipped = await zipFiles(files);
        download(ZIP_NAME, zipped, 'application/zip');
        setStatus(`${ZIP_NAME} downloaded: ${files.length} ${files.length === 1 ? 'file' : 'files'}.`);
      }
      renderReport();
      ui.summary.focus();
    } catch (error) {
      // The summary would tell of files that are not all there.
      made = null;
      renderReport();
      setStatus(`Make stopped: ${error.message}`, true);
    } finally {
      busy = false;
      updateButtons();
    }
  }
  ui.make.addEventListener('click', makeFiles);

  // ---- Report and summary ----

  function renderReport() {
    const lines = made ? made.report : plan ? plan.reportLines : [];
    ui.report.textContent = lines.map(shownName).join('\n');
    ui.batch.textContent = (made ? made.batchLines : plan ? plan.batchLines : []).join('\n');
    ui.summary.hidden = !made;
    if (made) {
      ui.summary.textContent = '';
      ui.summary.classList.toggle('failure', made.failure);
      for (const line of made.summary) {
        const p = document.createElement('p');
        p.textContent = shownName(line);
        ui.summary.append(p);
      }
    }
  }
  ui.summary.tabIndex = -1;

  function reportAndSummary() {
    const lines = made ? made.report : plan ? plan.reportLines : [];
    return reportText(made ? [...lines, '', ...made.summary] : lines);
  }
  async function copyText(text) {
    try {
      await navigator.clipboard.writeText(text);
      return true;
    } catch {
      const area = document.createElement('textarea');
      area.value = text;
      area.setAttribute('readonly', '');
      area.style.position = 'fixed';
      area.style.opacity = '0';
      document.body.append(area);
      area.select();
      const done = document.execCommand('copy');
      area.remove();
      return done;
    }
  }
  ui.copy.addEventListener('click', async () => {
    setStatus(await copyText(reportAndSummary()) ? 'Report and summary copied.' : 'The browser did not allow copying.', false);
  });
  ui.saveReport.addEventListener('click', () => {
    const lines = made ? made.report : plan ? plan.reportLines : [];
    download('report.txt', encode(reportText(lines)), 'text/plain');
  });

  // ---- Start ----

  if (!canPickFolder()) {
    ui.saveChoice.hidden = true;
    document.querySelector('input[name="save"][value="zip"]').checked = true;
  }
  renderList();
  showLevels();

  // ---- The converter's worker ----

  // Reading collections and Make run in a worker of their own, with a module
  // of its own, so that the page never waits on them; the page's module
  // plans from the summaries, gives the tiles and names. The worker's script
  // is made from the module already loaded (createCaisson's text) and the
  // two functions below, as a Blob: a page opened from file:// may start no
  // worker from a file. Where no worker starts, the page's module does the
  // work. document.documentElement.dataset.worker tells which: 'running' or
  // 'none'.

  // The converter's calls, in the worker or in the page: each collection's
  // bytes are summarised and kept by its entry's id for Make until it is
  // forgotten; an entry not kept here gives its bytes through bytesOf.
  // In a worker the bytes come moved from the page, and a copy of them goes
  // back, made on the worker's thread: copying on the page's thread is what
  // the worker is there to spare it.
  function converterCalls(caisson, bytesOf, inWorker) {
    const kept = new Map();
    return {
      // [{id, bytes}] -> [{summary, bytes}]
      summarise(list) {
        return list.map(({ id, bytes }) => {
          kept.set(id, bytes);
          return { summary: caisson.summarise(bytes), bytes: bytes && inWorker ? bytes.slice() : bytes };
        });
      },
      forget(ids) {
        for (const id of ids) kept.delete(id);
      },
      make(list, options) {
        return caisson.make(list.map(({ id, name }) => ({ name, bytes: kept.has(id) ? kept.get(id) : bytesOf(id) })), options);
      },
    };
  }

  function workerMain() {
    const started = createCaisson();
    const calls = started.then((caisson) => converterCalls(caisson, () => null, true));
    const buffers = (value, into) => {
      if (value instanceof Uint8Array) into.add(value.buffer);
      else if (value && typeof value === 'object') for (const v of Object.values(value)) buffers(v, into);
      return into;
    };
    started.then(() => self.postMessage({ ready: true }),
      (error) => self.postMessage({ failed: String(error && error.message ? error.message : error) }));
    self.onmessage = async ({ data: { id, op, args } }) => {
      try {
        const value = await (await calls)[op](...args);
        self.postMessage({ id, value }, [...buffers(value, new Set())]);
      } catch (error) {
        self.postMessage({ id, error: String(error && error.message ? error.message : error) });
      }
    };
  }

  const converter = {
    worker: null,
    ready: false,
    calls: new Map(),  // id -> {op, args, buffers, resolve, reject}, until answered
    nextCall: 1,
    own: null,         // the page's own calls, where no worker runs them

    start() {
      let url = null;
      try {
        const source = `var _scriptDir;\nvar createCaisson = (${window.createCaisson.toString()});\n`
          + `${converterCalls.toString()}\n(${workerMain.toString()})();\n`;
        url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
        this.worker = new Worker(url);
      } catch {
        this.fallBack();
        return;
      } finally {
        // The worker has its script once started; a blocked one never will.
        if (url) setTimeout(() => URL.revokeObjectURL(url), 60000);
      }
      this.worker.onmessage = ({ data }) => {
        if (data.ready) {
          this.ready = true;
          document.documentElement.dataset.worker = 'running';
          for (const [id, call] of this.calls) this.post(id, call);
          return;
        }
        if (data.failed) {
          this.fallBack();
          return;
        }
        const call = this.calls.get(data.id);
        if (!call) return;
        this.calls.delete(data.id);
        if ('error' in data) call.reject(new Error(data.error));
        else call.resolve(data.value);
      };
      this.worker.onerror = (event) => {
        event.preventDefault();
        if (!this.ready) { this.fallBack(); return; }
        // A worker that failed while working (out of memory, say) answers
        // nothing more: its calls fail, and the page's module does the rest.
        const message = event.message || 'the converter\'s worker stopped';
        this.stop();
        for (const call of this.calls.values()) call.reject(new Error(message));
        this.calls.clear();
      };
    },

    stop() {
      if (this.worker) this.worker.terminate();
      this.worker = null;
      document.documentElement.dataset.worker = 'none';
    },

    // No worker: the calls asked so far, and every call from now on, run
    // with the page's module.
    fallBack() {
      this.stop();
      const calls = [...this.calls.values()];
      this.calls.clear();
      for (const call of calls) this.local(call);
    },

    local(call) {
      // A task of its own, as a worker's answer would come.
      setTimeout(async () => {
        try {
          if (!this.own) {
            this.own = converterCalls(caisson, (id) => {
              const entry = entries.find((e) => e.id === id);
              return entry ? entry.bytes : null;
            }, false);
          }
          call.resolve(await this.own[call.op](...call.args));
        } catch (error) {
          call.reject(error);
        }
      }, 0);
    },

    call(op, ...args) {
      return this.callMoving([], op, ...args);
    },

    // A call whose buffers move to the worker (not copied, which costs the
    // page's thread far more).
    // Until the worker has started its module, calls wait here: a worker
    // that fails to start leaves them, bytes and all, to the page's module.
    callMoving(buffers, op, ...args) {
      return new Promise((resolve, reject) => {
        const call = { op, args, buffers, resolve, reject };
        if (!this.worker) { this.local(call); return; }
        const id = this.nextCall++;
        this.calls.set(id, call);
        if (this.ready) this.post(id, call);
      });
    },

    post(id, call) {
      this.worker.postMessage({ id, op: call.op, args: call.args }, call.buffers);
    },
  };

  // Reads what each entry holds, once: its summary, which every plan uses.
  // The bytes move to the worker, which keeps them and gives back a copy; a
  // few collections a message.
  async function summarise(read) {
    const asked = [];
    for (let i = 0; i < read.length; i += 32) {
      const some = read.slice(i, i + 32).map(({ id, bytes }) => ({ id, bytes }));
      asked.push(converter.callMoving(some.filter((e) => e.bytes).map((e) => e.bytes.buffer), 'summarise', some));
    }
    const answers = (await Promise.all(asked)).flat();
    read.forEach((entry, i) => Object.assign(entry, answers[i]));
  }

  function start() {
    if (typeof window.createCaisson !== 'function') {
      setStatus('The converter (caisson.js) could not be loaded.', true);
      return;
    }
    window.createCaisson().then(async (module) => {
      caisson = module;
      palette = caisson.palette();
      performance.mark('caisson ready');
      document.documentElement.dataset.ready = 'true';
      const waiting = pending;
      pending = [];
      replan();
      if (waiting.length) await summarise(waiting);
      if (waiting.length) {
        entries.push(...waiting);
        replan();
        select(0);
        setStatus(`Added ${waiting.length === 1 ? shownName(waiting[0].name) : `${waiting.length} collections`}.`);
      } else if (ui.status.textContent === 'Loading the converter…') {
        setStatus('');
      }
    }, (error) => {
      setStatus(`The converter could not start: ${error && error.message ? error.message : error}. A current browser is needed.`, true);
    });
  }
  // This script runs deferred, before caisson.js: the converter is there
  // when the document has been parsed.
  const begin = () => {
    if (typeof window.createCaisson === 'function') converter.start();
    start();
  };
  if (document.readyState === 'complete') begin();
  else document.addEventListener('DOMContentLoaded', begin);
}());
