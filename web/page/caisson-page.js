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
    undo: $('undo'), redo: $('redo'),
    split: $('split'), group: $('group'), extras: $('extras'), saveChoice: $('save-choice'), make: $('make'),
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
  let moduleLoaded;         // called with the module once it is loaded
  const loaded = new Promise((resolve) => { moduleLoaded = resolve; });
  let entries = [];         // {id, name, bytes (Uint8Array or null), summary}, in list order
  let nextId = 1;
  let selected = -1;
  let plan = null;
  let made = null;          // the last Make: {report, summary, failure, batchLines}
  let busy = false;
  let pending = [];         // files added before the module was ready

  // ---- The list's texts ----

  // Every text of the list is the module's: each planned entry carries its
  // own (numbers, fit and its tone, holds, notes, details, explanation,
  // caption and offer), and listTexts() gives the rest. The page only puts them on
  // screen, names shown as shownName shows them.
  let texts = null;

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

  // Resolves in a task of its own, without the wait that nested timers get.
  const nextTask = () => new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });

  function setStatus(text, error) {
    ui.status.textContent = text;
    ui.status.classList.toggle('error', !!error);
  }

  // The calculator the files are for: "ti89" or "ti92".
  const calculator = () => document.querySelector('input[name="calculator"]:checked').value;

  // ---- The list ----

  // The list or an option changed: a Make's report and summary no longer
  // tell what Make would do, the plan's report does. The plan is made from
  // the summaries kept since each collection was read: nothing is read again.
  function replan() {
    made = null;
    const list = entries.map(({ name, summary }) => ({ name, summary }));
    plan = caisson ? caisson.planSummaries(list, ui.split.checked) : null;
    renderList();
    renderReport(true);
    showCaption();
  }

  // Each entry's element, by the entry's id, with what it shows: a replan
  // changes only what differs (a move, one element moved and the numbers
  // of two entries), so that the list follows an edit within a frame
  // however long it is, and its elements, their focus and scrolling stay.
  // Elements for new entries are made from one text of HTML: 256 entries
  // made element by element are a long task.
  const shownEntries = new Map(); // id -> {item, number, details, view}
  const attribute = (text) => html(text).replace(/"/g, '&quot;');
  // Text as HTML with each size or count kept whole (keepTogether).
  const wholeHtml = (text) => html(text).replace(sizeOrCount, '<span class="whole">$&</span>');

  // What an entry's element shows: its attributes, its number and its
  // details (as HTML).
  function entryView(entry, i, planned) {
    const view = { index: String(i), selected: String(i === selected), number: '', details: html(texts ? texts.reading : ''), title: null, label: null };
    if (!planned) return view;
    const name = shownName(entry.name);
    const holds = planned.holds ? `  ·  ${planned.holds}` : '';
    const notes = planned.notes ? `  ·  ${planned.notes}` : '';
    view.number = planned.numbers;
    view.details = `<span class="fit ${planned.tone}">${wholeHtml(planned.fit)}</span>${wholeHtml(holds)}`
      + (notes ? `<span class="notes">${wholeHtml(notes)}</span>` : '');
    view.title = `${name}\n${planned.explanation}`;
    view.label = `${planned.numbers} ${name}, ${`${planned.fit}${holds}${notes}`.replace(/\s+·\s+/g, ', ')}`;
    return view;
  }

  function entryHtml(entry, view) {
    const optional = (name, value) => (value === null ? '' : ` ${name}="${attribute(value)}"`);
    return `<li id="entry-${entry.id}" role="option" draggable="true" data-index="${view.index}" aria-selected="${view.selected}"`
      + `${optional('title', view.title)}${optional('aria-label', view.label)}>`
      + `<span class="number">${html(view.number)}</span><span class="name">${wholeHtml(shownName(entry.name))}</span>`
      + `<span class="details">${view.details}</span></li>`;
  }

  // Sets what changed of an entry's element.
  function showEntry(row, view) {
    const { item, view: shown } = row;
    const optional = (name, value) => {
      if (value === null) item.removeAttribute(name);
      else item.setAttribute(name, value);
    };
    if (shown.index !== view.index) item.dataset.index = view.index;
    if (shown.selected !== view.selected) item.setAttribute('aria-selected', view.selected);
    if (shown.number !== view.number) row.number.textContent = view.number;
    if (shown.details !== view.details) row.details.innerHTML = view.details;
    if (shown.title !== view.title) optional('title', view.title);
    if (shown.label !== view.label) optional('aria-label', view.label);
    row.view = view;
  }

  // New entries and report lines go in a few dozen a frame: with 64 of each
  // the frame that 256 collections arrive in (the replan, their elements'
  // HTML, style and layout) took 70 to 140 ms; with 32, 50 to 56 ms.
  const ENTRIES_A_FRAME = 32;
  let listLater = false;
  // An entry's element, where it is (put in the list or not yet).
  const entryItem = (index) => shownEntries.get(entries[index].id).item;

  function renderList() {
    document.body.classList.toggle('list-empty', entries.length === 0);
    const list = ui.list;
    const listed = new Set(entries.map((e) => e.id));
    for (const [id, row] of shownEntries) {
      if (!listed.has(id)) { row.item.remove(); shownEntries.delete(id); }
    }
    // An element shown for this plan, at its place and selection, is as it
    // should be: of many new entries, the frames that put in the rest make
    // the views of those alone.
    const viewOf = (i) => entryView(entries[i], i, plan && plan.entries[i]);
    const current = (row, i) => row.plan === plan && row.view.index === String(i)
      && row.view.selected === String(i === selected);
    const added = [];
    entries.forEach((entry, i) => { if (!shownEntries.has(entry.id)) added.push(i); });
    if (added.length) {
      const views = added.map(viewOf);
      const fragment = document.createRange().createContextualFragment(added.map((i, k) => entryHtml(entries[i], views[k])).join(''));
      added.forEach((i, k) => {
        const item = fragment.children[k];
        shownEntries.set(entries[i].id, { item, number: item.children[0], details: item.children[2], view: views[k], plan });
      });
    }
    // In list order: an element not where it belongs is moved there. Of
    // many new ones, a few dozen go in a frame (laying out 256 at once is a
    // long task), the rest in the next frames.
    let at = list.firstElementChild;
    let put = 0;
    let rest = false;
    entries.forEach((entry, i) => {
      const row = shownEntries.get(entry.id);
      if (!current(row, i)) {
        showEntry(row, viewOf(i));
        row.plan = plan;
      }
      if (rest) return;
      if (row.item === at) {
        at = at.nextElementSibling;
      } else if (row.item.parentNode !== list && ++put > ENTRIES_A_FRAME) {
        rest = true;
      } else {
        list.insertBefore(row.item, at);
      }
    });
    if (rest && !listLater) {
      listLater = true;
      requestAnimationFrame(() => {
        listLater = false;
        renderList();
      });
    }
    if (selected >= 0) list.setAttribute('aria-activedescendant', `entry-${entries[selected].id}`);
    else list.removeAttribute('aria-activedescendant');
    ui.total.textContent = plan ? plan.listTotal : '';
    updateButtons();
  }

  function updateButtons() {
    const has = selected >= 0;
    ui.moveUp.disabled = !has || selected === 0 || busy;
    ui.moveDown.disabled = !has || selected === entries.length - 1 || busy;
    ui.remove.disabled = !has || busy;
    ui.clear.disabled = entries.length === 0 || busy;
    updateUndoButtons();
    ui.make.disabled = busy;
    ui.make.setAttribute('aria-busy', String(busy));
  }

  function select(index, focusList) {
    if (entries.length === 0) index = -1;
    else index = Math.max(0, Math.min(entries.length - 1, index));
    const changed = index !== selected;
    selected = index;
    entries.forEach((entry, i) => {
      const row = shownEntries.get(entry.id);
      const value = String(i === index);
      if (row && row.view.selected !== value) {
        row.view = { ...row.view, selected: value };
        row.item.setAttribute('aria-selected', value);
      }
    });
    if (index >= 0) {
      ui.list.setAttribute('aria-activedescendant', `entry-${entries[index].id}`);
      entryItem(index).scrollIntoView({ block: 'nearest' });
    }
    if (focusList) ui.list.focus();
    updateButtons();
    if (changed) showLevels();
  }

  function move(from, to) {
    if (busy || from < 0 || to < 0 || from >= entries.length || to >= entries.length || from === to) return;
    const before = listState();
    const [entry] = entries.splice(from, 1);
    entries.splice(to, 0, entry);
    selected = to;
    replan();
    entryItem(to).scrollIntoView({ block: 'nearest' });
    edited(caisson.editTexts('move', shownName(entry.name), 1), before);
  }

  function removeSelected() {
    if (busy || selected < 0) return;
    const before = listState();
    const [removed] = entries.splice(selected, 1);
    const next = Math.min(selected, entries.length - 1);
    selected = -1;
    replan();
    select(next);
    if (entries.length === 0) showLevels();
    edited(caisson.editTexts('remove', shownName(removed.name), 1), before);
  }

  function clearList() {
    if (busy || entries.length === 0) return;
    const before = listState();
    entries = [];
    selected = -1;
    replan();
    showLevels();
    edited(caisson.editTexts('clear', '', 0), before);
  }

  // ---- Undo and redo of the list's edits ----

  // Each edit of the list (add, remove, clear, move) keeps the list as it
  // was and as it became, the same entries in their order, with the
  // selection of each, and what undo and redo say of it (the module's
  // editTexts): undo and redo give the list back and plan it anew
  // from the summaries kept, reading nothing. The worker keeps an entry's
  // bytes while the list or an edit still holds the entry.
  const MOST_EDITS = 100;
  const edits = { done: [], undone: [] };
  const heldByWorker = new Set(); // ids whose bytes the converter keeps

  const listState = () => ({ entries: entries.slice(), selected });

  function edited(said, before, after = listState()) {
    edits.done.push({ said, before, after });
    if (edits.done.length > MOST_EDITS) edits.done.shift();
    edits.undone = [];
    forgetUnheld();
    updateUndoButtons();
  }

  function forgetUnheld() {
    const held = new Set(entries.map((e) => e.id));
    for (const edit of [...edits.done, ...edits.undone]) {
      for (const e of edit.before.entries) held.add(e.id);
      for (const e of edit.after.entries) held.add(e.id);
    }
    const gone = [...heldByWorker].filter((id) => !held.has(id));
    if (gone.length === 0) return;
    for (const id of gone) heldByWorker.delete(id);
    converter.call('forget', gone);
  }

  function restoreList(state) {
    entries = state.entries.slice();
    selected = -1;
    replan();
    if (entries.length) select(state.selected >= 0 ? state.selected : 0);
    else showLevels();
  }

  function undo() {
    if (busy || edits.done.length === 0) return;
    const edit = edits.done.pop();
    edits.undone.push(edit);
    restoreList(edit.before);
    setStatus(edit.said.undone);
  }

  function redo() {
    if (busy || edits.undone.length === 0) return;
    const edit = edits.undone.pop();
    edits.done.push(edit);
    restoreList(edit.after);
    setStatus(edit.said.redone);
  }

  function updateUndoButtons() {
    const last = edits.done.at(-1);
    const next = edits.undone.at(-1);
    ui.undo.disabled = !last || busy;
    ui.redo.disabled = !next || busy;
    // The keys are the page's own.
    if (!texts) return;
    ui.undo.title = `${last ? last.said.undo : texts.undo} (Ctrl+Z)`;
    ui.redo.title = `${next ? next.said.redo : texts.redo} (Ctrl+Shift+Z)`;
  }

  // Reads the files' bytes (null for one that cannot be read) and adds them.
  async function addFiles(files) {
    if (files.length === 0) return;
    setStatus(`Reading ${files.length === 1 && caisson ? shownName(files[0].name) : `${files.length} ${files.length === 1 ? 'collection' : 'collections'}`}…`);
    // The files are read where they are summarised (in the worker): their
    // bytes are never copied on the page's thread.
    const read = files.map((file) => ({ id: nextId++, name: file.name, file, bytes: null }));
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
    const before = listState();
    entries.push(...read);
    for (const e of read) heldByWorker.add(e.id);
    const added = shownName(read[0].name);
    setStatus(caisson.addedText(read.length, added));
    selected = -1;
    replan();
    edited(caisson.editTexts('add', added, read.length), before, { entries: entries.slice(), selected: first });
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
  // A folder's collections, as the core tells them (.slc and text level
  // files, but not the level texts of a run); a folder dropped before the
  // module is loaded waits for it.
  const collectionsIn = async (files) => {
    const module = await loaded;
    return files.filter((f) => module.isCollectionFileName(f.name));
  };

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
          if (inside.kind === 'file') files.push(inside);
        }
        return Promise.all((await collectionsIn(files)).sort(byName).map((f) => f.getFile()));
      }
      if (h && h.kind === 'file') return [await h.getFile()];
    } catch {
      // The entry may still be read.
    }
    if (entry && entry.isDirectory) {
      const inside = (await collectionsIn((await readAllEntries(entry.createReader())).filter((e) => e.isFile))).sort(byName);
      const files = (await Promise.all(inside.map(fileOf))).filter((f) => f);
      return files.length || inside.length === 0 ? files : null;
    }
    if (entry && entry.isFile) {
      const file = await fileOf(entry);
      if (file) return [file];
    }
    return plain ? [plain] : null;
  }

  // What was dropped, in order; the names of folders that could not be read;
  // the folder's name when one folder alone was dropped. The items are taken
  // at once: a drop's data is gone after the event.
  function readDrop(dataTransfer) {
    const items = [...(dataTransfer.items || [])].filter((item) => item.kind === 'file');
    const plain = [...dataTransfer.files];
    const taken = items.map((item, i) => ({
      handle: item.getAsFileSystemHandle ? item.getAsFileSystemHandle().catch(() => null) : null,
      entry: item.webkitGetAsEntry ? item.webkitGetAsEntry() : null,
      plain: plain[i] || null,
    }));
    if (taken.length === 0) return Promise.resolve({ files: plain, unread: [], folder: '' });
    const folder = taken.length === 1 && taken[0].entry && taken[0].entry.isDirectory ? taken[0].entry.name : '';
    return (async () => {
      const files = [];
      const unread = [];
      for (const { handle, entry, plain: file } of taken) {
        const found = await filesOfItem(handle, entry, entry && entry.isDirectory ? null : file);
        if (found) files.push(...found);
        else unread.push((entry && entry.name) || (file && file.name) || 'a dropped item');
      }
      return { files, unread, folder };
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
    const { files, unread, folder } = await readDrop(event.dataTransfer);
    if (files.length === 0 && unread.length === 0) {
      const module = await loaded;
      setStatus(module.nothingDropped(folder ? shownName(folder) : ''), true);
      return;
    }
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
  async function addPasted(text) {
    const module = await loaded;
    if (!text || !text.trim()) {
      setStatus(texts.clipboardHoldsNoText, true);
      return;
    }
    const bytes = new TextEncoder().encode(text);
    const number = pastedCount + 1;
    const name = module.pastedName(bytes, number);
    // Named by its number, not by a note: the next takes the next number.
    if (name === module.pastedName(new Uint8Array(0), number)) pastedCount = number;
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
  ui.undo.addEventListener('click', undo);
  ui.redo.addEventListener('click', redo);
  // Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo, from anywhere in the page
  // but a dialog (Cmd on a Mac).
  document.addEventListener('keydown', (event) => {
    if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
    if (ui.levelDialog.open || ui.askDialog.open) return;
    const key = event.key.toLowerCase();
    if (key === 'z' && !event.shiftKey) undo();
    else if ((key === 'z' && event.shiftKey) || (key === 'y' && !event.shiftKey)) redo();
    else return;
    event.preventDefault();
  });
  ui.split.addEventListener('change', () => { if (caisson) replan(); });
  // The calculator and the group file change the batch lines, and what a
  // Make's summary told.
  for (const input of [ui.group, ...document.querySelectorAll('input[name="calculator"]')]) {
    input.addEventListener('change', () => { made = null; renderReport(); });
  }

  // ---- Pictures ----

  // One of the converter's shapes at the corner of each cell in at
  // ([x0, y0, x1, y1, …]).
  function drawShape(c, s, at) {
    if (s.fill) c.fillStyle = s.fill;
    if (s.line) {
      const open = s.kind === 'polyline';
      c.strokeStyle = s.line;
      c.lineWidth = s.lineWidth;
      c.lineCap = open ? 'round' : 'butt';
      c.lineJoin = open ? 'round' : 'miter';
    }
    const p = s.points;
    for (let i = 0; i < at.length; i += 2) {
      const x = at[i] + s.x;
      const y = at[i + 1] + s.y;
      if (s.kind === 'rect') {
        if (s.fill) c.fillRect(x, y, s.width, s.height);
        if (s.line) c.strokeRect(x, y, s.width, s.height);
        continue;
      }
      c.beginPath();
      if (s.kind === 'roundedRect') {
        if (c.roundRect) c.roundRect(x, y, s.width, s.height, s.radius);
        else c.rect(x, y, s.width, s.height);
      } else if (s.kind === 'ellipse') {
        c.ellipse(x, y, s.width, s.height, 0, 0, Math.PI * 2);
      } else {
        c.moveTo(at[i] + p[0], at[i + 1] + p[1]);
        for (let k = 2; k < p.length; k += 2) c.lineTo(at[i] + p[k], at[i + 1] + p[k + 1]);
        if (s.kind === 'polygon') c.closePath();
      }
      if (s.fill) c.fill();
      if (s.line) c.stroke();
    }
  }

  // Each tile kind's shapes at a size, from the converter, kept for the
  // pictures drawn at that size.
  const tileShapes = new Map();
  function shapesFor(tile, detailed) {
    const key = `${tile} ${detailed}`;
    let shapes = tileShapes.get(key);
    if (!shapes) {
      if (tileShapes.size >= 64) tileShapes.clear();
      shapes = caisson.tileShapes(tile, detailed);
      tileShapes.set(key, shapes);
    }
    return shapes;
  }

  // Draws level i of shown as the converter lays it out in the canvas: the
  // cells of each tile kind, then that kind's shapes one after the other,
  // each over all of them (a tile's shapes stay within it).
  function paintLevel(canvas, shown, i) {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
    canvas.width = width;
    canvas.height = height;
    const c = canvas.getContext('2d');
    c.clearRect(0, 0, width, height);
    const { columns, rows, tile, left, top, detailed, cells } = shown.picture(i, width, height);
    const shapes = shapesFor(tile, detailed);
    const at = shapes.map(() => []);
    for (let r = 0; r < rows; r++) {
      for (let col = 0; col < columns; col++) at[cells[r * columns + col]].push(left + col * tile, top + r * tile);
    }
    shapes.forEach((drawn, kind) => {
      if (at[kind].length) for (const s of drawn) drawShape(c, s, at[kind]);
    });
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

  // The caption over the selected entry's pictures, as its plan gives it,
  // with the offer to turn split mode on where split mode would convert it.
  function showCaption() {
    const planned = selected >= 0 && plan && plan.entries[selected];
    ui.levelsAbout.textContent = '';
    if (!planned) {
      ui.levelsAbout.textContent = entries.length && texts ? texts.noSelection : '';
      return;
    }
    ui.levelsAbout.textContent = shownName(planned.caption);
    if (planned.offer) {
      const offer = document.createElement('button');
      offer.type = 'button';
      offer.className = 'offer';
      offer.id = 'turn-split-on';
      offer.textContent = planned.offer;
      offer.addEventListener('click', () => {
        ui.split.checked = true;
        replan();
        ui.split.focus();
      });
      ui.levelsAbout.append(' ', offer);
    }
  }

  function showLevels() {
    closeLevels();
    showCaption();
    const entry = entries[selected];
    const planned = entry && plan && plan.entries[selected];
    if (!entry || !caisson || !entry.bytes || (planned && !planned.scanned)) return;
    levels = new caisson.Levels(entry.bytes);
    levelCount = levels.count();
    const shown = levels;
    // The pictures that come into sight are painted a few milliseconds'
    // worth a task: a screenful at once would be a long task.
    const waiting = [];
    const paintSome = () => {
      const until = performance.now() + 8;
      while (waiting.length && shown === levels && performance.now() < until) {
        const target = waiting.shift();
        paintLevel(target.querySelector('canvas'), levels, Number(target.dataset.level));
        target.dataset.painted = 'true';
      }
      if (waiting.length && shown === levels) nextTask().then(paintSome);
    };
    observer = new IntersectionObserver((seen) => {
      const idle = waiting.length === 0;
      for (const item of seen) {
        if (!item.isIntersecting || shown !== levels) continue;
        observer.unobserve(item.target);
        waiting.push(item.target);
      }
      if (idle && waiting.length) paintSome();
    }, { root: ui.pictures, rootMargin: '200px' });
    const fragment = document.createDocumentFragment();
    const labels = levels.labels();
    const names = labels.names.split('\n');
    const captions = labels.captions.split('\n');
    let row = null;
    for (let i = 0; i < levelCount; i++) {
      if (!row) { row = document.createElement('div'); row.setAttribute('role', 'row'); row.style.display = 'contents'; }
      const picture = document.createElement('div');
      picture.className = 'picture';
      picture.setAttribute('role', 'gridcell');
      picture.tabIndex = i === 0 ? 0 : -1;
      picture.dataset.level = String(i);
      picture.setAttribute('aria-label', captions[i]);
      const canvas = document.createElement('canvas');
      canvas.setAttribute('aria-hidden', 'true');
      const caption = document.createElement('span');
      caption.textContent = names[i];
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
    const caption = levels.caption(openIndex);
    ui.levelTitle.textContent = `${shownName(entries[selected].name)}: ${caption}`;
    ui.levelCanvas.setAttribute('aria-label', caption);
    ui.levelPrevious.disabled = openIndex === 0;
    ui.levelNext.disabled = openIndex === levelCount - 1;
    paintLevel(ui.levelCanvas, levels, openIndex);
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

  const canPickFolder = () => typeof window.showDirectoryPicker === 'function';
  const savesToFolder = () => canPickFolder() && document.querySelector('input[name="save"]:checked').value === 'folder';
  const encode = (text) => new TextEncoder().encode(text);
  const reportText = (lines) => lines.map((line) => `${line}\r\n`).join('');

  function filesOf(result) {
    const files = result.calculatorFiles.filter((f) => f.ok).map((f) => ({ name: f.name, bytes: f.bytes }));
    if (result.groupFile && result.groupFile.ok) files.push({ name: result.groupFile.name, bytes: result.groupFile.bytes });
    if (ui.extras.checked) {
      files.push(...result.levelTexts.map((f) => ({ name: f.name, bytes: f.bytes })));
      files.push({ name: texts.reportFileName, bytes: encode(reportText(result.report)) });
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
  // it is closed, so an error leaves the earlier file as it was. Closing
  // one is the slow part (the browser moves it into place and checks it, in
  // its own process), so several are written at once; saved(n) is told as
  // each is in place. After an error no other file is begun, those begun
  // are finished, and the first error is thrown.
  const WRITES_AT_ONCE = 16;
  async function writeInto(folder, files, saved) {
    let next = 0;
    let done = 0;
    let failure = null;
    const writeOne = async (file) => {
      const handle = await folder.getFileHandle(file.name, { create: true });
      const writable = await handle.createWritable();
      try {
        await writable.write(file.bytes);
        await writable.close();
      } catch (error) {
        await writable.abort().catch(() => {});
        throw error;
      }
    };
    await Promise.all(Array.from({ length: Math.min(WRITES_AT_ONCE, files.length) }, async () => {
      for (let i = next++; i < files.length && !failure; i = next++) {
        try {
          await writeOne(files[i]);
          saved(++done);
        } catch (error) {
          failure = failure || new Error(`${files[i].name} could not be written: ${error.message}`);
        }
      }
    }));
    if (failure) throw failure;
  }

  // The folder picked last, where the picker starts the next time; kept in
  // the page's own storage (IndexedDB) where the browser allows it.
  let lastFolder = null;
  function folderStore(mode, act) {
    return new Promise((resolve, reject) => {
      const opening = indexedDB.open('caisson', 1);
      opening.onupgradeneeded = () => opening.result.createObjectStore('folders');
      opening.onerror = () => reject(opening.error);
      opening.onsuccess = () => {
        const db = opening.result;
        try {
          const transaction = db.transaction('folders', mode);
          const request = act(transaction.objectStore('folders'));
          transaction.oncomplete = () => { db.close(); resolve(request.result); };
          transaction.onerror = transaction.onabort = () => { db.close(); reject(transaction.error); };
        } catch (error) {
          // A handle the storage cannot keep, say.
          db.close();
          reject(error);
        }
      };
    });
  }
  async function pickFolder() {
    const options = { id: 'caisson', mode: 'readwrite' };
    let folder;
    try {
      folder = await window.showDirectoryPicker(lastFolder ? { ...options, startIn: lastFolder } : options);
    } catch (error) {
      // A last folder that is gone is no place to start.
      if (error.name === 'AbortError' || !lastFolder) throw error;
      lastFolder = null;
      folder = await window.showDirectoryPicker(options);
    }
    lastFolder = folder;
    folderStore('readwrite', (store) => store.put(folder, 'last')).catch(() => {});
    return folder;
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
        folder = await pickFolder();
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
        split: ui.split.checked, calculator: calculator(), group: ui.group.checked, batch: true,
        folder: shownFolder, levelTexts: ui.extras.checked,
      });
      performance.measure('caisson make', 'caisson make start');
      if (result.refusal) {
        setStatus(result.refusal, true);
        return;
      }
      const files = filesOf(result);
      made = { report: result.report, summary: result.summary, failure: result.summaryTellsFailure, batchLines: result.batchLines };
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
          // A page has no trash: the module's answers for that, the safe one
          // first with the focus, Cancel last for Escape.
          const answers = earlier.answers;
          const answer = answers[await ask(shownName(earlier.question), earlier.detail,
            answers.map((a) => a.text), answers.length - 1, 0)];
          if (answer.cancels) { made = null; setStatus('Cancelled: nothing was written.'); return; }
          if (answer.deletes) for (const name of earlier.names) await folder.removeEntry(name);
          // The summary tells what became of them.
          made.summary.splice(result.earlierRunAt, 0,
            ...caisson.earlierRunLines(answer.deletes ? [] : earlier.names, answer.deletes ? earlier.names.length : 0));
        }
        const saving = (n) => setStatus(`Saving in ${shownName(shownFolder)}: ${n} of ${files.length} saved…`);
        saving(0);
        performance.mark('caisson save start');
        await writeInto(folder, files, saving);
        performance.measure('caisson save', 'caisson save start');
        setStatus(`${files.length} ${files.length === 1 ? 'file' : 'files'} saved in ${shownFolder}.`);
      } else {
        performance.mark('caisson save start');
        const zipped = await converter.zip(files);
        download(ZIP_NAME, zipped, 'application/zip');
        performance.measure('caisson save', 'caisson save start');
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

  // A report line as HTML that breaks only between its fields ("FileNum :
  // 08 - Levels : 410 - FileName : …"), each field kept whole; a line of
  // other words breaks between them, a size kept whole; end after it. The
  // whole report is one text of HTML: 256 lines of elements made one by one
  // are a long task.
  const html = (text) => text.replace(/[&<>]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;' })[c]);
  function reportLineHtml(line, end) {
    const fields = /^\S+ : /.test(line)
      ? line.split(' - ').map((field) => `<span class="field">${html(field)}</span>`).join(' - ')
      : html(line).replace(sizeOrCount, '<span class="whole">$&</span>');
    return `<span class="line">${fields}${end}</span>`;
  }

  // A size ("131.4 KB", "18 bytes") or a count ("1,052 levels") is never
  // cut at its space: text with each of them in a span that keeps it whole.
  const sizeOrCount = /\d[\d,.]*\s(?:bytes|KB|MB|GB|level texts?|levels?|calculator files?|files?|collections?)(?![\w])/g;
  function keepTogether(text) {
    const shown = document.createDocumentFragment();
    let at = 0;
    for (const found of text.matchAll(sizeOrCount)) {
      shown.append(text.slice(at, found.index));
      const whole = document.createElement('span');
      whole.className = 'whole';
      whole.textContent = found[0];
      shown.append(whole);
      at = found.index + found[0].length;
    }
    shown.append(text.slice(at));
    return shown;
  }
  // The report's lines as shown, by place: a replan changes the lines that
  // differ, and of a line of fields only the fields that differ (removing
  // the first entry changes every line's name, not its number), so that it
  // costs no more than a frame however long the report is.
  const reportShown = []; // per line: {text, fields (null for a line of words), element}
  const fieldsOf = (line) => (/^\S+ : /.test(line) ? line.split(' - ') : null);
  const parsed = document.createElement('template');
  function showReport(lines) {
    const box = ui.report;
    const count = lines.length;
    // Each line's end inside its box: between boxes it would be a blank line.
    const endOf = (i) => (i < count - 1 ? '\n' : '');
    while (reportShown.length > count) reportShown.pop().element.remove();
    reportShown.forEach((line, i) => {
      const text = lines[i] + endOf(i);
      if (line.text === text) return;
      const fields = fieldsOf(lines[i]);
      if (fields && line.fields && fields.length === line.fields.length && line.text.endsWith('\n') === text.endsWith('\n')) {
        fields.forEach((field, k) => {
          if (field !== line.fields[k]) line.element.children[k].textContent = field;
        });
      } else {
        parsed.innerHTML = reportLineHtml(lines[i], endOf(i));
        const element = parsed.content.firstElementChild;
        line.element.replaceWith(element);
        line.element = element;
      }
      line.text = text;
      line.fields = fields;
    });
    // The lines added: one text of HTML (256 lines of elements made one by
    // one are a long task), a few dozen a frame (laying out all of them at
    // once is one too); the latest lines asked for are the ones added.
    reportWanted = lines;
    const from = reportShown.length;
    const to = Math.min(count, from + REPORT_LINES_A_FRAME);
    if (from < to) {
      box.insertAdjacentHTML('beforeend', lines.slice(from, to).map((line, k) => reportLineHtml(line, endOf(from + k))).join(''));
      const elements = box.children;
      for (let i = from; i < to; i++) reportShown.push({ text: lines[i] + endOf(i), fields: fieldsOf(lines[i]), element: elements[i] });
    }
    if (to < count && !reportLater) {
      reportLater = true;
      requestAnimationFrame(() => {
        reportLater = false;
        showReport(reportWanted);
      });
    }
  }
  const REPORT_LINES_A_FRAME = 32;
  let reportWanted = [];
  let reportLater = false;

  // The batch lines as the module gives them, asked again only when the
  // level texts, the calculator or the group file change; while they are
  // folded away, a replan leaves them to a task of their own.
  let batchShown = null;
  let batchLater = false;
  function showBatch(later) {
    if (later && !ui.batch.closest('details').open) {
      if (!batchLater) {
        batchLater = true;
        setTimeout(() => { if (batchLater) showBatch(); }, 0);
      }
      return;
    }
    batchLater = false;
    if (made) {
      batchShown = null;
      ui.batch.textContent = made.batchLines.join('\n');
      return;
    }
    const numbers = plan && caisson ? plan.levelTextNumbers : [];
    const key = `${calculator()} ${ui.group.checked} ${numbers.join(',')}`;
    if (key === batchShown) return;
    batchShown = key;
    ui.batch.textContent = plan && caisson ? caisson.batchLines(numbers, calculator(), ui.group.checked).join('\n') : '';
  }

  ui.batch.closest('details').addEventListener('toggle', () => { if (batchLater) showBatch(); });

  function renderReport(later) {
    showReport(made ? made.report.map(shownName) : plan ? plan.shownReportLines || plan.reportLines : []);
    showBatch(later);
    ui.summary.hidden = !made;
    if (made) {
      ui.summary.textContent = '';
      ui.summary.classList.toggle('failure', made.failure);
      for (const line of made.summary) {
        const p = document.createElement('p');
        p.append(keepTogether(shownName(line)));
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
    if (!texts) return;
    const lines = made ? made.report : plan ? plan.reportLines : [];
    download(texts.reportFileName, encode(reportText(lines)), 'text/plain');
  });

  // ---- Start ----

  if (!canPickFolder()) {
    ui.saveChoice.hidden = true;
    document.querySelector('input[name="save"][value="zip"]').checked = true;
  } else {
    folderStore('readonly', (store) => store.get('last')).then((folder) => {
      if (folder && !lastFolder) lastFolder = folder;
    }, () => {});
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
  // bytes (null for a file that cannot be read) are summarised and kept by
  // its entry's id for Make until it is forgotten; an entry not kept here
  // gives its bytes through bytesOf. In a worker a copy of the bytes goes
  // back for the pictures, made on the worker's thread: copying on the
  // page's thread is what the worker is there to spare it.
  function converterCalls(caisson, bytesOf, inWorker, zip) {
    const kept = new Map();
    return {
      // [{name, bytes}] -> the zip's bytes
      zip,
      // [{id, bytes}] -> [{summary, bytes}]
      async summarise(list) {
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

  // The zip of files ({name, bytes}, in order) made at once, as one array:
  // in the worker, where no wait matters to the page.
  function zipAtOnce(fflate, files) {
    const parts = [];
    let failure = null;
    const zip = new fflate.Zip((error, chunk) => {
      if (error) failure = error;
      else parts.push(chunk);
    });
    for (const file of files) {
      const deflate = new fflate.ZipDeflate(file.name, { level: 6 });
      zip.add(deflate);
      deflate.push(file.bytes, true);
    }
    zip.end();
    if (failure) throw failure;
    const bytes = new Uint8Array(parts.reduce((size, part) => size + part.length, 0));
    parts.reduce((at, part) => (bytes.set(part, at), at + part.length), 0);
    return bytes;
  }

  function workerMain() {
    const started = createCaisson();
    const zip = (files) => {
      if (!self.fflate) throw new Error('the zip library is not loaded');
      return zipAtOnce(self.fflate, files);
    };
    const calls = started.then((caisson) => converterCalls(caisson, () => null, true, zip));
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
    zips: false,       // the worker has the zip library
    calls: new Map(),  // id -> {op, args, buffers, resolve, reject}, until answered
    nextCall: 1,
    own: null,         // the page's own calls, where no worker runs them

    start() {
      let url = null;
      try {
        // The zip library too, when the page has its text (see build-web).
        this.zips = typeof window.caissonZipLibrary === 'function';
        const source = `var _scriptDir;\nvar createCaisson = (${window.createCaisson.toString()});\n`
          + (this.zips ? `(${window.caissonZipLibrary.toString()}).call(self);\n` : '')
          + `${converterCalls.toString()}\n${zipAtOnce.toString()}\n(${workerMain.toString()})();\n`;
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
            }, false, zipFiles);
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

    // The zip of files, as a Blob: made by the worker where it has the zip
    // library (the files' bytes move to it), else a few files per task here.
    async zip(files) {
      if (!this.worker || !this.zips) return zipFiles(files);
      const buffers = new Set(files.map((f) => f.bytes.buffer));
      return new Blob([await this.callMoving([...buffers], 'zip', files)]);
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
  // Each file is read by the browser (no task of the page's waits on it)
  // and its bytes move to the worker, which keeps them and gives back a
  // copy; a few collections a message. A File itself is not sent: posting
  // one can hold the page's thread for tens of milliseconds while the
  // browser hands it over.
  // Four messages' files are read at a time: asking for all of 256 at once
  // is a long task of its own.
  async function summarise(read) {
    const asked = [];
    for (let i = 0; i < read.length; i += 8) asked.push(read.slice(i, i + 8));
    const answered = [];
    let next = 0;
    const readSome = async () => {
      while (next < asked.length) {
        const at = next++;
        const some = asked[at];
        const bytes = await Promise.all(some.map(({ file }) => file.arrayBuffer().then((b) => new Uint8Array(b), () => null)));
        answered[at] = await converter.callMoving(bytes.filter((b) => b).map((b) => b.buffer), 'summarise',
          some.map(({ id }, k) => ({ id, bytes: bytes[k] })));
        // Each name as the list shows it, asked as its answer comes: all at
        // once they would lengthen the task that draws the list.
        for (const { name } of some) shownName(name);
      }
    };
    await Promise.all([readSome(), readSome(), readSome(), readSome()]);
    const answers = answered.flat();
    read.forEach((entry, i) => {
      Object.assign(entry, answers[i]);
      delete entry.file;
    });
  }

  function start() {
    if (typeof window.createCaisson !== 'function') {
      setStatus('The converter (caisson.js) could not be loaded.', true);
      return;
    }
    window.createCaisson().then(async (module) => {
      caisson = module;
      moduleLoaded(module);
      texts = caisson.listTexts();
      ui.empty.textContent = texts.emptyHint;
      performance.mark('caisson ready');
      document.documentElement.dataset.ready = 'true';
      const waiting = pending;
      pending = [];
      replan();
      if (waiting.length) await summarise(waiting);
      if (waiting.length) {
        const before = listState();
        entries.push(...waiting);
        for (const e of waiting) heldByWorker.add(e.id);
        const added = shownName(waiting[0].name);
        replan();
        select(0);
        edited(caisson.editTexts('add', added, waiting.length), before);
        setStatus(caisson.addedText(waiting.length, added));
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
