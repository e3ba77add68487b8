// bsqview: the wiring of the page. The core (core.js) lists a file and
// places its notes on bsq2mid's clock; the listing view shows the listing,
// the roll view draws a BSEQ, the player plays it, and the exports hand out
// what the command-line tools write. This module joins them to the page's
// controls and keys, and makes window.bsqview for scripts.

import {zipSync} from 'fflate';

import {startCore, utf8} from './core.js';
import {Divider} from './divider.js';
import {save, takeOut} from './exports.js';
import {actionOf, keyTable, ownsSpace, takesText} from './keys.js';
import {latin1, ListingIndex} from './listing_index.js';
import {ListingView} from './listing_view.js';
import {audible, gmText, playerMix, silentSlots, startMix} from './mixer.js';
import {Player} from './player.js';
import {prepareRoll} from './roll_layout.js';
import {RollView} from './roll_view.js';

const $ = (id) => document.getElementById(id);
const lineHeight =
    parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--line')) || 16;
// What each pane keeps at least, whatever the window and the divider.
const leastRoll = 250;         // px of the roll
const leastListingLines = 10;  // lines of the listing

const emptyText =
    'Open a BSQ file, or drop one on the page. It is read here and never leaves this machine.';

// ---- the opened file ------------------------------------------------------

const state = {
  opened: null,       // what the core made of the file (core.open())
  index: null,        // the listing's line index
  rolls: new Map(),   // BSEQ number -> its roll, made when first shown
  shown: -1,          // the BSEQ in the roll
  files: null,        // the files handed out
  text: null,         // the listing as a string, made when first asked
  timings: null,      // of the last open
  showTime: 0,        // ms the last BSEQ shown took to make and draw
  mixers: new Map(),  // BSEQ number -> its mixer rows (core.mixer()), made when first shown
  mixes: new Map(),   // BSEQ number -> its switches, slot -> {mute, solo}
  map: null,          // the program map in use: {name}; null for the default rule
  mapMessage: '',     // what the last map that could not be read was told
};

let core = null;
const coreReady = startCore(window.createBsqCore).then((ready) => {
  core = ready;
  return ready;
});

// The page has painted what was put in it: a frame has gone by (or, where
// frames do not come, as in a hidden tab, a tenth of a second).
function painted() {
  return new Promise((resolve) => {
    requestAnimationFrame(() => setTimeout(resolve, 0));
    setTimeout(resolve, 100);
  });
}

// Opens the bytes as the file `name`; `started` is when the user chose it.
async function open(bytes, name, started = performance.now()) {
  await coreReady;
  player.stop();
  const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const opened = core.open(data, String(name));
  if (!opened) {
    return showFailure(`${name}: Cannot allocate memory`);
  }
  take(opened);
  present();
  await painted();
  const listed = performance.now();
  const first = opened.bseqs.find((b) => b.used);
  show(first ? first.number : -1, false);
  await painted();
  const drawn = performance.now();
  state.timings = {listing: listed - started, roll: drawn - listed, total: drawn - started};
  document.body.dataset.state = 'ready';
  return {status: opened.status, message: opened.message};
}

// Makes `state` hold an opened file, nothing shown yet.
function take(opened) {
  state.opened = opened;
  state.index = new ListingIndex(opened.listing, opened.listed);
  state.rolls = new Map();
  state.shown = -1;
  state.text = null;
  state.files = takeOut(core, opened, zipSync);
  state.mixers = new Map();
  state.mixes = new Map();
  state.mapMessage = '';
}

// Shows the name, the message, the listing and the list of BSEQs.
function present() {
  const opened = state.opened;
  $('file-name').textContent = opened.name;
  $('file-name').title = opened.name;
  showMessage();
  divider.apply();
  listingView.show(state.index);
  $('search').disabled = state.index.lineCount === 0;
  $('search-result').textContent = '';
  fillBseqList();
  const listed = opened.listing.length > 0;
  $('save-json').disabled = !listed;
  $('save-listing').disabled = !listed;
  $('save-all-midi').disabled = opened.midiFiles.length === 0;
}

// A failure of the page itself, shown in place of a file as the tools show
// theirs: the message alone, no listing, no BSEQ.
function showFailure(text) {
  take({
    name: '',
    status: 1,
    message: text,
    listing: new Uint8Array(0),
    listed: [],
    bseqs: [],
    midiFiles: [],
    stem: '',
  });
  present();
  show(-1, false);
  document.body.dataset.state = 'ready';
  return {status: 1, message: text};
}

// The message area: the file's message, then the last bad map's.
function showMessage() {
  const text =
      [state.opened ? state.opened.message : '', state.mapMessage].filter(Boolean).join('\n');
  $('message').hidden = text === '';
  $('message').textContent = text;
  divider.apply();
}

function fillBseqList() {
  const select = $('bseq');
  select.replaceChildren(...state.opened.bseqs.map((b) => {
    const option = document.createElement('option');
    option.value = String(b.number);
    option.textContent = `${b.number} ${b.name}${b.used ? '' : ' (not used)'}`;
    option.disabled = !b.used;
    return option;
  }));
  select.disabled = !state.opened.bseqs.some((b) => b.used);
}

// The roll of BSEQ n, made from the core's data once; null when not used.
function roll(n) {
  if (!state.rolls.has(n)) {
    const data = core && n >= 0 ? core.roll(n) : null;
    state.rolls.set(n, data ? prepareRoll(data, core.division, core.chordsSlot) : null);
  }
  return state.rolls.get(n);
}

function shownRoll() {
  return state.shown >= 0 ? roll(state.shown) : null;
}

// Shows BSEQ n in the roll; with `reveal`, its part of the listing too.
function show(n, reveal = true) {
  const started = performance.now();
  player.stop();
  state.shown = n;
  const data = n >= 0 ? roll(n) : null;
  if (n >= 0) {
    $('bseq').value = String(n);
  }
  for (const id of ['zoom-in', 'zoom-out', 'zoom-fit', 'play', 'save-midi']) {
    $(id).disabled = !data;
  }
  fillMixer();
  $('legend').replaceChildren(...(data ? data.tracks : []).map((t) => {
    const item = document.createElement('span');
    item.style.setProperty('--swatch', t.colour);
    item.textContent = `${t.name} (ch ${t.channel})`;
    return item;
  }));
  $('selection').textContent = '';
  const opened = state.opened;
  rollView.show(data, !opened || opened.listing.length === 0 ? emptyText : 'No BSEQ is used.');
  if (reveal && state.index && n >= 0) {
    const line = state.index.firstLineOf(n);
    if (line >= 0) {
      listingView.toTop(line);
    }
  }
  state.showTime = performance.now() - started;
}

// The BSEQ used before or after the one shown, round the ends.
function stepBseq(by) {
  const used = state.opened ? state.opened.bseqs.filter((b) => b.used).map((b) => b.number) : [];
  if (!used.length) {
    return;
  }
  const at = used.indexOf(state.shown);
  show(used[(at + by + used.length) % used.length]);
}

// ---- the mixer ------------------------------------------------------------

// BSEQ n's mixer rows, from the core once; null when it is not used.
function mixerRows(n) {
  if (!state.mixers.has(n)) {
    state.mixers.set(n, core && n >= 0 ? core.mixer(n) : null);
  }
  return state.mixers.get(n);
}

// BSEQ n's switches, set from its records when first asked.
function mixOf(n) {
  if (!state.mixes.has(n)) {
    state.mixes.set(n, startMix(mixerRows(n) || []));
  }
  return state.mixes.get(n);
}

function cell(text, className = '') {
  const td = document.createElement('td');
  td.textContent = text;
  td.className = className;
  return td;
}

function switchButton(kind, row) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = `switch ${kind}`;
  button.id = `${kind}-${row.slot}`;
  button.textContent = kind === 'mute' ? 'M' : 'S';
  button.dataset.slot = String(row.slot);
  button.setAttribute('aria-label', `${kind === 'mute' ? 'Mute' : 'Solo'} ${row.name}`);
  button.setAttribute('aria-pressed', 'false');
  button.addEventListener('click', () => {
    const own = mixOf(state.shown).get(row.slot);
    setSwitch(row.slot, kind, !own[kind]);
  });
  return button;
}

// The mixer's rows for the BSEQ shown: one a track that bsq2mid writes.
function fillMixer() {
  const rows = state.shown >= 0 ? mixerRows(state.shown) : null;
  $('mixer-toggle').disabled = !rows;
  $('mixer').classList.toggle('no-map', !state.map);
  $('map-name').textContent = state.map ? `Map: ${state.map.name}` : 'No map: the default rule';
  $('no-map').disabled = !state.map;
  const data = shownRoll();
  $('mixer-rows').replaceChildren(...(rows || []).map((row) => {
    const tr = document.createElement('tr');
    tr.dataset.slot = String(row.slot);
    const track = data ? data.trackOfSlot.get(row.slot) : null;
    const name = cell(row.name, 'track');
    if (track) {
      name.style.setProperty('--swatch', track.colour);
    }
    const switches = ['mute', 'solo'].map((kind) => {
      const td = document.createElement('td');
      td.append(switchButton(kind, row));
      return td;
    });
    const dash = (value) => (value === null || value === undefined ? '-' : String(value));
    tr.append(
        ...switches, name, cell(String(row.channel), 'number'), cell(dash(row.program)),
        cell(gmText(row, Boolean(state.map)), 'gm'), cell(dash(row.volume), 'number'),
        cell(dash(row.pan)), cell(dash(row.status)), cell(String(row.notes), 'number'));
    return tr;
  }));
  applyMix();
}

// The switches as the mixer holds them: the buttons' states, the silent
// tracks drawn faint, and the player told.
function applyMix() {
  const rows = state.shown >= 0 ? mixerRows(state.shown) : null;
  const mix = rows ? mixOf(state.shown) : new Map();
  for (const tr of $('mixer-rows').children) {
    const slot = Number(tr.dataset.slot);
    const own = mix.get(slot);
    tr.classList.toggle('silent', !audible(mix, slot));
    for (const button of tr.querySelectorAll('.switch')) {
      button.setAttribute(
          'aria-pressed', String(own[button.classList.contains('mute') ? 'mute' : 'solo']));
    }
  }
  rollView.dimmed = new Set(silentSlots(mix));
  rollView.drawSoon();
  player.setMix(rows ? playerMix(rows, mix) : new Map());
}

// Sets the mute or the solo of the shown BSEQ's track of `slot`; false when
// it has no such track.
function setSwitch(slot, kind, on) {
  const mix = state.shown >= 0 && mixerRows(state.shown) ? mixOf(state.shown) : null;
  const own = mix && mix.get(Number(slot));
  if (!own) {
    return false;
  }
  own[kind] = Boolean(on);
  applyMix();
  return true;
}

// Reads a program map as bsq2mid -m NAME does; once read, the MIDI files,
// the roll's channels and the mixer follow it. Yields bsq2mid's lines for a
// map that cannot be read, which the message area shows; then the map in
// use stays.
async function loadMap(text, name = 'MAP') {
  await coreReady;
  const messages = core.map(text, String(name));
  if (messages.length) {
    const kept = state.map ? `the map ${state.map.name} stays in use` : 'the default rule stays';
    state.mapMessage = `${messages.join('\n')}\n${name}: not used; ${kept}`;
  } else {
    state.mapMessage = '';
    state.map = text.length ? {name: String(name)} : null;
    // The channels and the programs are made anew.
    state.rolls = new Map();
    state.mixers = new Map();
  }
  if (state.opened) {
    showMessage();
    if (!messages.length) {
      show(state.shown, false);
    }
  }
  return messages;
}

$('mixer-toggle').addEventListener('click', () => {
  const open = $('mixer').hidden;
  $('mixer').hidden = !open;
  $('mixer-toggle').setAttribute('aria-expanded', String(open));
  rollView.layout();
});
$('load-map').addEventListener('click', () => $('map-file').click());
$('map-file').addEventListener('change', async (event) => {
  const file = event.target.files[0];
  event.target.value = '';
  if (file) {
    await loadMap(new Uint8Array(await file.arrayBuffer()), file.name);
  }
});
$('no-map').addEventListener('click', () => loadMap('', 'MAP'));

// ---- the listing ----------------------------------------------------------

const listingView = new ListingView({
  scroller: $('listing'),
  height: $('listing-height'),
  lines: $('listing-lines'),
  lineHeight,
  onLine: (i) => {
    listingView.highlight(i);
    const event = state.index.eventAt(i);
    if (!event || !state.opened.bseqs[event.bseq].used) {
      return;
    }
    if (event.bseq !== state.shown) {
      show(event.bseq, false);
    }
    selectNotes(event.offset, true);
  },
});

// Find: the next line holding the text, from the one after the highlighted.
$('search').addEventListener('keydown', (event) => {
  if (event.key === 'Escape') {
    event.target.blur();
    return;
  }
  if (event.key !== 'Enter' || event.target.value === '') {
    return;
  }
  const index = state.index;
  const i = index.find(event.target.value, listingView.hit);
  if (i < 0) {
    $('search-result').textContent = 'not found';
    return;
  }
  listingView.highlight(i);
  $('search-result').textContent = `line ${i + 1} of ${index.lineCount}`;
});

// ---- the roll -------------------------------------------------------------

function lineOfNote(note) {
  return state.index ? state.index.lineOfEvent(state.shown, note.offset) : -1;
}

const rollView = new RollView({
  scroller: $('roll-scroll'),
  width: $('roll-width'),
  canvas: $('roll'),
  tooltip: $('tooltip'),
  pane: $('roll-pane'),
  describe: (note) => {
    const i = lineOfNote(note);
    return i < 0 ? '' : `${note.track}: ${state.index.line(i)}`;
  },
  onNote: (note) => {
    selectNotes(note.offset, false);
    const i = lineOfNote(note);
    if (i >= 0) {
      listingView.highlight(i);
    }
  },
  // The ruler: a click plays from the start of the bar clicked, with no
  // loop; a drag plays the bars dragged over, round and round.
  onBar: (tick) => {
    rollView.loop = null;
    startPlaying(tick);
  },
  onLoop: (loop) => startPlaying(loop.from),
});

// Highlights the notes of the event at `offset`; with `reveal`, scrolls
// the roll to the first of them.
function selectNotes(offset, reveal) {
  const data = shownRoll();
  rollView.selected = offset;
  const notes = data ? data.notes.filter((n) => n.offset === offset) : [];
  const hex = offset.toString(16).toUpperCase().padStart(4, '0');
  $('selection').textContent = notes.length ?
      `${hex}: ${notes[0].track}, ${notes.map((n) => n.pitch).join(' ')}, ticks ${
          notes[0].start}\u2013${notes[0].end}` :
      `${hex}: no note`;
  if (reveal && notes.length) {
    rollView.reveal(notes[0].start);
  }
  rollView.draw();
}

$('bseq').addEventListener('change', (event) => show(Number(event.target.value)));
$('zoom-in').addEventListener('click', () => rollView.zoom(1.5, rollView.notesWidth / 2));
$('zoom-out').addEventListener('click', () => rollView.zoom(1 / 1.5, rollView.notesWidth / 2));
$('zoom-fit').addEventListener('click', () => rollView.fit());
$('chords').addEventListener('change', (event) => {
  rollView.withChords = event.target.checked;
  rollView.draw();
});

// ---- the panes ------------------------------------------------------------

const divider = new Divider({
  divider: $('divider'),
  main: document.querySelector('main'),
  rollPane: $('roll-pane'),
  least: () => ({
    roll: $('roll-pane').offsetHeight - $('roll-scroll').clientHeight + leastRoll,
    listing:
        $('listing-pane').offsetHeight - $('listing').clientHeight + leastListingLines * lineHeight,
  }),
  onMove: () => {
    rollView.layout();
    listingView.resized();
  },
});
window.addEventListener('resize', () => divider.apply());

// ---- playing --------------------------------------------------------------

const player = new Player({
  makeAudio: () => new AudioContext(),
  onTick: (tick) => rollView.follow(tick),
  onStop: () => {
    rollView.cursor = -1;
    rollView.drawSoon();
    showPlaying();
  },
});

function showPlaying() {
  $('play').disabled = player.playing || !shownRoll();
  $('stop').disabled = !player.playing;
}

function startPlaying(from = 0) {
  const data = shownRoll();
  if (!data) {
    return;
  }
  applyMix();
  player.play(data, data.notes.filter((n) => rollView.shown(n)), from, rollView.loop);
  showPlaying();
}

// Play: from the loop's start when there is one, else from the start.
const playFrom = () => (rollView.loop ? rollView.loop.from : 0);
$('play').addEventListener('click', () => startPlaying(playFrom()));
$('stop').addEventListener('click', () => player.stop());

// ---- taking out -----------------------------------------------------------

function saveIf(file) {
  if (file) {
    save(document, file);
  }
}

$('save-midi').addEventListener('click', () => saveIf(state.files.midi(state.shown)));
$('save-all-midi').addEventListener('click', () => saveIf(state.files.allMidi()));
$('save-json').addEventListener('click', () => saveIf(state.files.json()));
$('save-listing').addEventListener('click', () => saveIf(state.files.listing()));

// ---- keys -----------------------------------------------------------------

const actions = {
  play: () => (player.playing ? player.stop() : startPlaying(playFrom())),
  start: () => {
    if (player.playing) {
      startPlaying(0);
    } else {
      $('roll-scroll').scrollLeft = 0;
    }
  },
  zoomIn: () => rollView.zoom(1.5),
  zoomOut: () => rollView.zoom(1 / 1.5),
  fit: () => rollView.fit(),
  previous: () => stepBseq(-1),
  next: () => stepBseq(1),
  search: () => {
    if (!$('search').disabled) {
      $('search').focus();
      $('search').select();
    }
  },
  help: () => $('keys').showModal(),
};

document.addEventListener('keydown', (event) => {
  const focused = document.activeElement;
  if ($('keys').open || takesText(focused)) {
    return;
  }
  const action = actionOf(event);
  if (!action || (action === 'play' && ownsSpace(focused)) ||
      (action === 'start' && focused === $('listing'))) {
    return;
  }
  event.preventDefault();
  actions[action]();
});

// The list of keys, from the table the handler reads.
$('keys-list').replaceChildren(...keyTable.map((k) => {
  const row = document.createElement('tr');
  const key = document.createElement('th');
  const kbd = document.createElement('kbd');
  kbd.textContent = k.shown;
  key.append(kbd);
  const what = document.createElement('td');
  what.textContent = k.what;
  row.append(key, what);
  return row;
}));
$('help').addEventListener('click', () => $('keys').showModal());
$('keys-close').addEventListener('click', () => $('keys').close());

// ---- opening --------------------------------------------------------------

async function openFile(file) {
  if (file) {
    const started = performance.now();
    document.body.dataset.state = 'opening';
    try {
      await open(await file.arrayBuffer(), file.name, started);
    } catch (error) {
      showFailure(`${file.name}: ${error.message || error}`);
    }
  }
}

$('open').addEventListener('click', () => $('file').click());
$('file').addEventListener('change', (event) => {
  void openFile(event.target.files[0]);
  event.target.value = '';
});
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', (event) => {
  if (event.relatedTarget === null) {
    document.body.classList.remove('dragging');
  }
});
document.addEventListener('drop', (event) => {
  event.preventDefault();
  document.body.classList.remove('dragging');
  void openFile(event.dataTransfer.files[0]);
});

// ---- for scripts ----------------------------------------------------------

window.bsqview = {
  // Opens the bytes (a Uint8Array or an ArrayBuffer) as the file `name`.
  open: (bytes, name) => open(bytes, name),
  // The whole listing, as bsqlist writes it: each byte the character of
  // its code, as its output read as Latin-1.
  listing: () => {
    if (state.text === null) {
      state.text = state.opened ? latin1(state.opened.listing) : '';
    }
    return state.text;
  },
  // The listing's bytes, bsqlist's.
  listingBytes: () => (state.opened ? state.opened.listing.slice() : new Uint8Array(0)),
  // The ten BSEQs: number, name, used.
  bseqs: () => (state.opened ? state.opened.bseqs : []).map((b) => ({...b})),
  // The notes of BSEQ n as bsq2mid places them: track, slot, channel
  // (1..16), pitch, velocity, start and end tick, file offset.
  notes: (n) => {
    const data = roll(n);
    return data ? data.notes.map(({index, ...note}) => note) : [];
  },
  // BSEQ n's MIDI file, bsq2mid -b N -o -'s bytes: none when not used.
  midi: (n) => (core && state.opened ? core.midi(n) : new Uint8Array(0)),
  // Every used BSEQ's file, STEM-N.mid, in one zip; null when none is used.
  zip: () => {
    const file = state.files && state.files.allMidi();
    return file ? file.bytes : null;
  },
  // The document that bsq2json writes for the file.
  json: () => (core && state.opened ? utf8(core.json()) : ''),
  // Shows BSEQ n in the roll, and its part of the listing.
  show: (n) => show(n),
  // Where note i of the shown BSEQ is drawn, in the window's pixels, after
  // scrolling the roll to it; null when there is no such note.
  noteBox: (i) => {
    const data = shownRoll();
    if (!data || !(i >= 0 && i < data.count)) {
      return null;
    }
    $('roll-scroll').scrollLeft =
        Math.max(0, data.starts[i] * rollView.scale - rollView.notesWidth / 3);
    rollView.draw();
    const r = rollView.rectOf(i, rollView.rows());
    const box = $('roll').getBoundingClientRect();
    return {x: box.left + r.x, y: box.top + r.y, width: r.w, height: r.h};
  },
  // The player: playing or not, the cursor's tick, notes started, and how
  // many of them by slot.
  playback: () => ({
    playing: player.playing,
    tick: player.tick,
    scheduled: player.scheduled,
    bySlot: Object.fromEntries(player.scheduledBySlot),
  }),
  // The shown BSEQ's mixer rows (src/web/bsqview.h, bsqview_mixer()), each
  // with its switches and whether it sounds.
  mixer: () => {
    const rows = state.shown >= 0 ? mixerRows(state.shown) : null;
    const mix = rows ? mixOf(state.shown) : new Map();
    return (rows || [])
        .map((row) => ({...row, ...mix.get(row.slot), audible: audible(mix, row.slot)}));
  },
  // Mutes or solos the shown BSEQ's track of `slot`, or lets it go; false
  // when there is no such track.
  mute: (slot, on = true) => setSwitch(slot, 'mute', on),
  solo: (slot, on = true) => setSwitch(slot, 'solo', on),
  // Reads `text` as the program map `name` ("MAP" when not given), as
  // bsq2mid -m NAME does; '' goes back to the default rule. Yields the lines
  // bsq2mid tells for it: none when it is in use.
  map: (text, name = 'MAP') => loadMap(text, name),
  // The loop dragged on the ruler: {from, to} in ticks, to not in it; null
  // for none.
  loop: () => (rollView.loop ? {...rollView.loop} : null),
  // The roll as last drawn: pixels per tick, the ticks in view, the notes
  // drawn, and the lanes' labels (x in the canvas, the text drawn, the
  // whole text).
  view: () => {
    const lanes = {};
    for (const [lane, fitted] of Object.entries(rollView.lanesShown || {})) {
      lanes[lane] = fitted.map((f) => ({x: f.x, text: f.text, whole: f.label.text}));
    }
    return {
      scale: rollView.scale,
      ...rollView.ticksInView(),
      keyboard: rollView.keys,
      bars: shownRoll() ? [...shownRoll().bars] : [],
      drawn: rollView.drawn.notes,
      faint: rollView.drawn.dimmed,
      dimmed: [...rollView.dimmed],
      lanes,
      keyNames: rollView.keyNames || [],
    };
  },
  // Milliseconds the last open took: to the listing shown, then to the
  // first roll drawn, in all; and the last BSEQ shown.
  timings: () => (state.timings ? {...state.timings, show: state.showTime} : null),
};

coreReady.then(() => {
  divider.apply();
  rollView.show(null, emptyText);
  document.body.dataset.core = 'ready';
});
