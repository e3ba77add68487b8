// bsqview: the page around the core. The core (createBsqCore, the project's
// C++ in WebAssembly) lists a file and places its notes on bsq2mid's clock;
// this script shows the listing, draws the roll, plays it, and links the two
// by each event's file offset.
'use strict';

(function() {
const $ = (id) => document.getElementById(id);
// An event's line in the listing starts with its file offset in hex.
const eventLine = /^([0-9A-F]{4,8}):/;
const lineHeight =
    parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--line')) || 16;

// ---- the core -------------------------------------------------------------

let messages = [];  // what the core wrote on standard error during a call
let core = null;    // the core, once it is ready
// The core's facts, read from it once it is ready: the ticks to a quarter of
// a BSEQ's clock, and the slot of the CHORDS track in a roll's data.
let ticksPerQuarter = 0;
let chordsSlot = -1;

function takeCore(ready) {
  core = ready;
  ticksPerQuarter = ready._bsqview_division();
  chordsSlot = ready._bsqview_chords_slot();
  return ready;
}

const coreReady =
    createBsqCore({print: () => {}, printErr: (line) => messages.push(line)}).then(takeCore);

// The listing's bytes are shown one character each, as a terminal would
// show them (names may hold any byte).
const latin1 = new TextDecoder('latin1');

function coreText(core, pointer) {
  return core.UTF8ToString(pointer);
}

// ---- the opened file ------------------------------------------------------

const state = {
  name: '',
  status: 0,
  message: '',
  listing: '',
  lines: [],
  lineOfOffset: new Map(),  // file offset of an event -> its line
  bseqOfLine: null,         // per line, the BSEQ whose track it is in (-1: none)
  bseqs: [],
  rolls: new Map(),    // BSEQ number -> its roll data, made when first asked
  shown: -1,           // the BSEQ in the roll
  hitLine: -1,         // the highlighted listing line
  selectedOffset: -1,  // the highlighted notes' event offset
  timings: null,
};

async function open(bytes, name) {
  const started = performance.now();
  core = await coreReady;
  stopPlaying();
  const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const encodedName = new TextEncoder().encode(String(name) + '\0');
  const dataAt = core._malloc(Math.max(1, data.length));
  const nameAt = core._malloc(encodedName.length);
  if (!dataAt || !nameAt) {
    core._free(dataAt);
    core._free(nameAt);
    return showFailure(`${name}: Cannot allocate memory`);
  }
  core.HEAPU8.set(data, dataAt);
  core.HEAPU8.set(encodedName, nameAt);
  messages = [];
  const status = core._bsqview_open(dataAt, data.length, nameAt);
  core._free(dataAt);
  core._free(nameAt);
  const listingAt = core._bsqview_listing();
  const listingSize = core._bsqview_listing_size();
  take({
    name: String(name),
    status,
    message: messages.join('\n'),
    listing: listingSize > 0 ?
        latin1.decode(core.HEAPU8.subarray(listingAt, listingAt + listingSize)) :
        '',
    bseqs: JSON.parse(coreText(core, core._bsqview_bseqs())),
  });
  const listed = performance.now();
  present();
  const drawn = performance.now();
  state.timings = {listing: listed - started, roll: drawn - listed, total: drawn - started};
  document.body.dataset.state = 'ready';
  return {status: state.status, message: state.message};
}

// Makes `state` hold an opened file: its name, status, message, listing
// and BSEQs; nothing highlighted, no roll made yet.
function take(opened) {
  Object.assign(state, opened, {rolls: new Map(), hitLine: -1, selectedOffset: -1});
  indexListing();
}

// Shows what `state` holds: the name, the message, the listing, the list of
// BSEQs and the roll of the first used one.
function present() {
  $('file-name').textContent = state.name;
  $('message').hidden = state.message === '';
  $('message').textContent = state.message;
  showListing();
  fillBseqList();
  const first = state.bseqs.find((b) => b.used);
  show(first ? first.number : -1);
}

// Shows a failure of the page itself in place of a file, as the tools
// show theirs: the message alone, no listing, no BSEQ.
function showFailure(text) {
  take({name: '', status: 1, message: text, listing: '', bseqs: []});
  present();
  document.body.dataset.state = 'ready';
  return {status: 1, message: text};
}

// Splits the listing into lines and finds each event line's offset and
// each line's BSEQ ("BSEQ 0  Track KBD TRACK" starts a track's events).
function indexListing() {
  const lines = state.listing.split('\n');
  if (lines.length > 0 && lines[lines.length - 1] === '') {
    lines.pop();
  }
  state.lines = lines;
  state.lineOfOffset = new Map();
  state.bseqOfLine = new Int8Array(lines.length).fill(-1);
  const trackHeading = /^BSEQ (\d)  Track /;
  let bseq = -1;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    const heading = trackHeading.exec(line);
    if (heading) {
      bseq = Number(heading[1]);
    } else if (bseq >= 0) {
      const event = eventLine.exec(line);
      if (event) {
        state.lineOfOffset.set(parseInt(event[1], 16), i);
      }
    }
    state.bseqOfLine[i] = bseq;
  }
}

// The roll data of BSEQ n, as the core places it; null when it is not used.
function roll(n) {
  if (!state.rolls.has(n)) {
    const data = core ? JSON.parse(coreText(core, core._bsqview_bseq(n))) : null;
    if (data) {
      data.trackOfSlot = new Map(data.tracks.map((t, i) => [t.slot, Object.assign(t, {index: i})]));
      data.notes = data.notes.map((fields) => {
        const [slot, channel, pitch, velocity, start, end, offset] = fields;
        const track = data.trackOfSlot.get(slot).name;
        return {track, slot, channel, pitch, velocity, start, end, offset};
      });
      let low = 127;
      let high = 0;
      for (const note of data.notes) {
        low = Math.min(low, note.pitch);
        high = Math.max(high, note.pitch);
      }
      data.low = data.notes.length ? Math.max(0, low - 2) : 48;
      data.high = data.notes.length ? Math.min(127, high + 2) : 72;
      data.tempoMap = makeTempoMap(data);
      // What the roll writes above the bars: the tempo that stands at each
      // tick, and each chord's name, as far as the next chord.
      const standing = new Map(data.tempoMap.map((t) => [t.tick, t.bpm]));
      data.labels = data.marks.filter(
          (m) =>
              m.kind !== 'tempo' || (standing.get(m.tick) === m.value && standing.delete(m.tick)));
      const chords = data.labels.filter((m) => m.kind === 'chord').sort((a, b) => a.tick - b.tick);
      chords.forEach((m, i) => {
        m.until = i + 1 < chords.length ? chords[i + 1].tick : data.end;
      });
    }
    state.rolls.set(n, data);
  }
  return state.rolls.get(n);
}

// ---- listing --------------------------------------------------------------

// Only the lines in view are in the page: the dense files have hundreds of
// thousands of lines.
const listing = $('listing');
const listingLines = $('listing-lines');

function showListing() {
  $('listing-height').style.height = state.lines.length * lineHeight + 'px';
  listing.scrollTop = 0;
  $('search').disabled = state.lines.length === 0;
  $('search-result').textContent = '';
  renderListing(true);
}

// The lines in the page and the one highlighted, as last put there: a scroll
// event that finds the same lines in view keeps them, and so keeps what the
// pointer is on (a click on a line scrolls to it, and the scroll event comes
// after).
let rendered = {first: -1, last: -1, hit: -1};

function renderListing(anew = false) {
  const first = Math.max(0, Math.floor(listing.scrollTop / lineHeight) - 20);
  const last =
      Math.min(state.lines.length, first + Math.ceil(listing.clientHeight / lineHeight) + 40);
  if (!anew && first === rendered.first && last === rendered.last &&
      state.hitLine === rendered.hit) {
    return;
  }
  rendered = {first, last, hit: state.hitLine};
  listingLines.style.top = first * lineHeight + 'px';
  const rows = [];
  for (let i = first; i < last; i++) {
    const row = document.createElement('div');
    row.textContent = state.lines[i];
    row.dataset.line = i;
    if (eventLine.test(state.lines[i])) {
      row.className = 'event';
    }
    if (i === state.hitLine) {
      row.classList.add('hit');
    }
    rows.push(row);
  }
  listingLines.replaceChildren(...rows);
}

let listingFrame = 0;
listing.addEventListener('scroll', () => {
  if (!listingFrame) {
    listingFrame = requestAnimationFrame(() => {
      listingFrame = 0;
      renderListing();
    });
  }
});

// Scrolls line i into the middle of the listing and highlights it.
function hitLine(i) {
  state.hitLine = i;
  listing.scrollTop = Math.max(0, i * lineHeight - listing.clientHeight / 2);
  renderListing();
}

listingLines.addEventListener('click', async (event) => {
  const row = event.target.closest('div[data-line]');
  if (!row) {
    return;
  }
  const i = Number(row.dataset.line);
  hitLine(i);
  const match = eventLine.exec(state.lines[i]);
  const bseq = state.bseqOfLine[i];
  if (!match || bseq < 0) {
    return;
  }
  const offset = parseInt(match[1], 16);
  if (bseq !== state.shown) {
    $('bseq').value = String(bseq);
    show(bseq);
  }
  selectNotes(offset, true);
});

// Find: the next line holding the text, from the one after the highlighted.
$('search').addEventListener('keydown', (event) => {
  if (event.key !== 'Enter' || event.target.value === '') {
    return;
  }
  const wanted = event.target.value.toLowerCase();
  const count = state.lines.length;
  const from = state.hitLine + 1;
  for (let k = 0; k < count; k++) {
    const i = (from + k) % count;
    if (state.lines[i].toLowerCase().includes(wanted)) {
      hitLine(i);
      $('search-result').textContent = `line ${i + 1} of ${count}`;
      return;
    }
  }
  $('search-result').textContent = 'not found';
});

// ---- roll -----------------------------------------------------------------

const scroller = $('roll-scroll');
const canvas = $('roll');
const context = canvas.getContext('2d');
const tooltip = $('tooltip');
const band = 46;   // bar numbers, meters and tempos; chords; settings
let scale = 0.25;  // pixels per tick: a 4/4 bar is as many pixels as a quarter has ticks

function colourOf(index) {
  return `hsl(${(index * 137.5 + 200) % 360} 70% 45%)`;
}

function fillBseqList() {
  const select = $('bseq');
  select.replaceChildren(...state.bseqs.map((b) => {
    const option = document.createElement('option');
    option.value = String(b.number);
    option.textContent = `${b.number} ${b.name}${b.used ? '' : ' (not used)'}`;
    option.disabled = !b.used;
    return option;
  }));
  select.disabled = !state.bseqs.some((b) => b.used);
}

$('bseq').addEventListener('change', (event) => show(Number(event.target.value)));

function show(n) {
  stopPlaying();
  state.shown = n;
  const data = n >= 0 ? roll(n) : null;
  if (n >= 0) {
    $('bseq').value = String(n);
  }
  for (const id of ['zoom-in', 'zoom-out', 'play']) {
    $(id).disabled = !data;
  }
  $('legend').replaceChildren(...(data ? data.tracks : []).map((t) => {
    const item = document.createElement('span');
    item.style.setProperty('--swatch', colourOf(t.index));
    item.textContent = `${t.name} (ch ${t.channel})`;
    return item;
  }));
  $('selection').textContent = '';
  layoutRoll();
  scroller.scrollLeft = 0;
  drawRoll();
}

function shownRoll() {
  return state.shown >= 0 ? state.rolls.get(state.shown) : null;
}

function layoutRoll() {
  const data = shownRoll();
  const width = scroller.clientWidth;
  const height = scroller.clientHeight;  // less the scroll bar
  const ratio = window.devicePixelRatio || 1;
  canvas.style.width = width + 'px';
  canvas.style.height = height + 'px';
  canvas.width = Math.round(width * ratio);
  canvas.height = Math.round(height * ratio);
  context.setTransform(ratio, 0, 0, ratio, 0, 0);
  $('roll-width').style.width = (data ? Math.ceil(data.end * scale) + 40 : width) + 'px';
}

function rowHeight(data) {
  return (canvas.clientHeight - band - 4) / (data.high - data.low + 1);
}

function noteRect(data, note) {
  const h = rowHeight(data);
  return {
    x: note.start * scale - scroller.scrollLeft,
    y: band + (data.high - note.pitch) * h,
    w: Math.max(2, (note.end - note.start) * scale - 1),
    h: Math.max(1, h - 1),
  };
}

function drawRoll() {
  const width = canvas.clientWidth;
  const height = canvas.clientHeight;
  context.clearRect(0, 0, width, height);
  const data = shownRoll();
  if (!data) {
    context.fillStyle = '#888';
    context.font = '14px system-ui, sans-serif';
    context.fillText(
        state.lines.length ? 'No BSEQ is used.' : 'Open a BSQ file to see its BSEQs.', 16, 32);
    return;
  }
  const left = scroller.scrollLeft;
  const firstTick = left / scale;
  const lastTick = (left + width) / scale;
  const x = (tick) => tick * scale - left;
  const h = rowHeight(data);

  // Rows of the black keys, and C lines.
  for (let p = data.low; p <= data.high; p++) {
    const y = band + (data.high - p) * h;
    if ([1, 3, 6, 8, 10].includes(p % 12)) {
      context.fillStyle = '#f1f1f4';
      context.fillRect(0, y, width, h);
    }
    if (p % 12 === 0) {
      context.fillStyle = '#ccc';
      context.fillRect(0, y + h - 1, width, 1);
      context.fillStyle = '#999';
      context.font = '9px system-ui, sans-serif';
      context.fillText(`C${p / 12 - 1}`, 2, y + h - 2);
    }
  }

  // Bars: a line and a number at each start.
  context.font = '10px system-ui, sans-serif';
  for (let bar = 0; bar < data.bars.length; bar++) {
    const start = data.bars[bar];
    if (start > lastTick) {
      break;
    }
    const next = bar + 1 < data.bars.length ? data.bars[bar + 1] : Infinity;
    if (next < firstTick) {
      continue;
    }
    context.fillStyle = '#bbb';
    context.fillRect(Math.round(x(start)), band - 4, 1, height - band + 4);
    context.fillStyle = '#444';
    context.fillText(String(bar + 1), x(start) + 3, 10);
  }

  // Meters and tempos beside the bar numbers, chord names below them, and
  // the control-track settings as small marks.
  for (const mark of data.labels) {
    if (mark.tick < firstTick - 400 || mark.tick > lastTick) {
      continue;
    }
    const at = x(mark.tick);
    if (mark.kind === 'meter') {
      context.fillStyle = '#06c';
      context.fillText(`${mark.value >> 8}/${mark.value & 255}`, at + 18, 10);
    } else if (mark.kind === 'tempo') {
      context.fillStyle = '#c50';
      context.fillText(`\u2669=${mark.value}`, at + 44, 10);
    } else if (mark.kind === 'chord') {
      context.save();
      context.beginPath();
      context.rect(at, 12, Math.max(0, (mark.until - mark.tick) * scale - 2), 16);
      context.clip();
      context.fillStyle = '#222';
      context.fillText(mark.text, at + 2, 24);
      context.restore();
    } else {
      context.fillStyle = '#7a3';
      context.beginPath();
      context.moveTo(at, 30);
      context.lineTo(at + 5, 30);
      context.lineTo(at, 38);
      context.fill();
    }
  }

  const showChords = $('chords').checked;
  for (const note of data.notes) {
    if (note.end < firstTick || note.start > lastTick ||
        (note.slot === chordsSlot && !showChords)) {
      continue;
    }
    const r = noteRect(data, note);
    context.fillStyle = colourOf(data.trackOfSlot.get(note.slot).index);
    context.globalAlpha = 0.45 + 0.55 * (note.velocity / 127);
    context.fillRect(r.x, r.y, r.w, r.h);
  }
  context.globalAlpha = 1;
  if (state.selectedOffset >= 0) {
    context.strokeStyle = '#000';
    context.lineWidth = 2;
    for (const note of data.notes) {
      if (note.offset === state.selectedOffset) {
        const r = noteRect(data, note);
        context.strokeRect(r.x - 1, r.y - 1, r.w + 2, r.h + 2);
      }
    }
  }

  if (player.playing) {
    context.fillStyle = '#e00';
    context.fillRect(Math.round(x(player.tick)), 0, 2, height);
  }
}

let rollFrame = 0;
function redrawSoon() {
  if (!rollFrame) {
    rollFrame = requestAnimationFrame(() => {
      rollFrame = 0;
      drawRoll();
    });
  }
}
scroller.addEventListener('scroll', redrawSoon);
window.addEventListener('resize', () => {
  layoutRoll();
  drawRoll();
  renderListing();
});
$('chords').addEventListener('change', drawRoll);

// Zoom about a point of the view (its x in pixels), keeping that tick there.
function zoom(factor, about) {
  const data = shownRoll();
  if (!data) {
    return;
  }
  const tick = (scroller.scrollLeft + about) / scale;
  scale = Math.min(8, Math.max(1 / 64, scale * factor));
  layoutRoll();
  scroller.scrollLeft = tick * scale - about;
  drawRoll();
}
$('zoom-in').addEventListener('click', () => zoom(1.5, scroller.clientWidth / 2));
$('zoom-out').addEventListener('click', () => zoom(1 / 1.5, scroller.clientWidth / 2));
scroller.addEventListener('wheel', (event) => {
  if (event.ctrlKey) {
    event.preventDefault();
    zoom(event.deltaY < 0 ? 1.25 : 0.8, event.clientX - scroller.getBoundingClientRect().left);
  }
}, {passive: false});

// The note under a point of the canvas: the last drawn, as it is on top.
function noteAt(px, py) {
  const data = shownRoll();
  if (!data) {
    return null;
  }
  const showChords = $('chords').checked;
  let found = null;
  for (const note of data.notes) {
    if (note.slot === chordsSlot && !showChords) {
      continue;
    }
    const r = noteRect(data, note);
    if (px >= r.x && px <= r.x + r.w && py >= r.y && py <= r.y + r.h) {
      found = note;
    }
  }
  return found;
}

function lineOfNote(note) {
  const i = state.lineOfOffset.get(note.offset);
  return i === undefined ? -1 : i;
}

canvas.addEventListener('mousemove', (event) => {
  const box = canvas.getBoundingClientRect();
  const note = noteAt(event.clientX - box.left, event.clientY - box.top);
  const i = note ? lineOfNote(note) : -1;
  if (i < 0) {
    tooltip.hidden = true;
    return;
  }
  tooltip.textContent = `${note.track}: ${state.lines[i]}`;
  tooltip.hidden = false;
  const pane = $('roll-pane').getBoundingClientRect();
  tooltip.style.left =
      Math.min(event.clientX - pane.left + 12, pane.width - tooltip.offsetWidth - 4) + 'px';
  tooltip.style.top = event.clientY - pane.top + 14 + 'px';
});
canvas.addEventListener('mouseleave', () => {
  tooltip.hidden = true;
});
canvas.addEventListener('click', (event) => {
  const box = canvas.getBoundingClientRect();
  const note = noteAt(event.clientX - box.left, event.clientY - box.top);
  if (!note) {
    return;
  }
  selectNotes(note.offset, false);
  const i = lineOfNote(note);
  if (i >= 0) {
    hitLine(i);
  }
});

// Highlights the notes of the event at `offset`; with `reveal`, scrolls
// the roll to the first of them.
function selectNotes(offset, reveal) {
  const data = shownRoll();
  state.selectedOffset = offset;
  const notes = data ? data.notes.filter((n) => n.offset === offset) : [];
  const hex = offset.toString(16).toUpperCase().padStart(4, '0');
  $('selection').textContent = notes.length ?
      `${hex}: ${notes[0].track}, ${notes.map((n) => n.pitch).join(' ')}, ticks ${
          notes[0].start}\u2013${notes[0].end}` :
      `${hex}: no note`;
  if (reveal && notes.length) {
    const at = notes[0].start * scale;
    if (at < scroller.scrollLeft || at > scroller.scrollLeft + scroller.clientWidth - 20) {
      scroller.scrollLeft = Math.max(0, at - scroller.clientWidth / 3);
    }
  }
  drawRoll();
}

// ---- play -----------------------------------------------------------------

// Seconds from tick 0 by the conductor's tempos; of two at one tick the
// later stands, as in the MIDI file.
function makeTempoMap(data) {
  const tempos = data.marks.filter((m) => m.kind === 'tempo').sort((a, b) => a.tick - b.tick);
  const map = [];
  for (const t of tempos) {
    if (map.length && map[map.length - 1].tick === t.tick) {
      map[map.length - 1].bpm = t.value;
    } else {
      map.push({tick: t.tick, bpm: t.value, seconds: 0});
    }
  }
  if (!map.length || map[0].tick !== 0) {
    map.unshift({tick: 0, bpm: 120, seconds: 0});
  }
  for (let i = 1; i < map.length; i++) {
    const before = map[i - 1];
    map[i].seconds =
        before.seconds + ((map[i].tick - before.tick) * 60) / (before.bpm * ticksPerQuarter);
  }
  return map;
}

function secondsAt(map, tick) {
  let i = map.length - 1;
  while (i > 0 && map[i].tick > tick) {
    i--;
  }
  return map[i].seconds + ((tick - map[i].tick) * 60) / (map[i].bpm * ticksPerQuarter);
}

function tickAt(map, seconds) {
  let i = map.length - 1;
  while (i > 0 && map[i].seconds > seconds) {
    i--;
  }
  return map[i].tick + ((seconds - map[i].seconds) * map[i].bpm * ticksPerQuarter) / 60;
}

// A simple voice per track: a waveform, a filter and a loudness.
const voices = [
  {wave: 'triangle', cutoff: 6000, level: 0.22},
  {wave: 'sawtooth', cutoff: 1400, level: 0.12},
  {wave: 'square', cutoff: 2200, level: 0.1},
  {wave: 'sine', cutoff: 8000, level: 0.25},
  {wave: 'sawtooth', cutoff: 3000, level: 0.1},
  {wave: 'square', cutoff: 900, level: 0.14},
];
const chordVoice = {
  wave: 'sine',
  cutoff: 3000,
  level: 0.06
};

const player = {
  playing: false,
  audio: null,
  start: 0,
  tick: 0,
  next: 0,
  notes: [],
  sounding: new Set(),
  timer: 0,
  frame: 0,
  scheduled: 0
};

function startPlaying() {
  const data = shownRoll();
  if (!data || player.playing) {
    return;
  }
  if (!player.audio) {
    player.audio = new AudioContext();
    player.out = player.audio.createDynamicsCompressor();
    player.out.connect(player.audio.destination);
  }
  void player.audio.resume();
  const withChords = $('chords').checked;
  player.notes = data.notes.filter((n) => withChords || n.slot !== chordsSlot)
                     .sort((a, b) => a.start - b.start);
  player.next = 0;
  player.scheduled = 0;
  player.tick = 0;
  player.data = data;
  player.start = player.audio.currentTime + 0.1;
  player.playing = true;
  $('play').disabled = true;
  $('stop').disabled = false;
  schedule();
  player.timer = setInterval(schedule, 40);
  player.frame = requestAnimationFrame(followCursor);
}

// Starts the notes of the next 0.3 seconds.
function schedule() {
  const audio = player.audio;
  const map = player.data.tempoMap;
  const horizon = audio.currentTime - player.start + 0.3;
  while (player.next < player.notes.length) {
    const note = player.notes[player.next];
    const on = secondsAt(map, note.start);
    if (on > horizon) {
      break;
    }
    player.next++;
    const off = Math.max(on + 0.02, secondsAt(map, note.end));
    sound(note, player.start + on, player.start + off);
  }
}

function sound(note, on, off) {
  const audio = player.audio;
  const track = player.data.trackOfSlot.get(note.slot);
  const voice = note.slot === chordsSlot ? chordVoice : voices[track.index % voices.length];
  const oscillator = audio.createOscillator();
  const filter = audio.createBiquadFilter();
  const gain = audio.createGain();
  oscillator.type = voice.wave;
  oscillator.frequency.value = 440 * Math.pow(2, (note.pitch - 69) / 12);
  filter.type = 'lowpass';
  filter.frequency.value = voice.cutoff;
  const level = voice.level * (note.velocity / 127);
  const begin = Math.max(on, audio.currentTime);
  gain.gain.setValueAtTime(0, begin);
  gain.gain.linearRampToValueAtTime(level, begin + 0.005);
  gain.gain.setTargetAtTime(level * 0.6, begin + 0.005, 0.15);
  gain.gain.setTargetAtTime(0, off, 0.03);
  oscillator.connect(filter).connect(gain).connect(player.out);
  oscillator.start(begin);
  oscillator.stop(off + 0.25);
  player.sounding.add(oscillator);
  player.scheduled++;
  oscillator.onended = () => player.sounding.delete(oscillator);
}

function followCursor() {
  if (!player.playing) {
    return;
  }
  const seconds = player.audio.currentTime - player.start;
  player.tick = Math.max(0, tickAt(player.data.tempoMap, seconds));
  const x = player.tick * scale;
  if (x > scroller.scrollLeft + scroller.clientWidth * 0.85 || x < scroller.scrollLeft) {
    scroller.scrollLeft = Math.max(0, x - scroller.clientWidth * 0.15);
  }
  drawRoll();
  if (player.tick > player.data.end + ticksPerQuarter && player.sounding.size === 0) {
    stopPlaying();
    return;
  }
  player.frame = requestAnimationFrame(followCursor);
}

function stopPlaying() {
  if (!player.playing) {
    return;
  }
  player.playing = false;
  clearInterval(player.timer);
  cancelAnimationFrame(player.frame);
  for (const oscillator of player.sounding) {
    try {
      oscillator.stop();
    } catch (e) {
      // not started yet or already stopped: nothing sounds
    }
  }
  player.sounding.clear();
  $('play').disabled = !shownRoll();
  $('stop').disabled = true;
  drawRoll();
}

$('play').addEventListener('click', startPlaying);
$('stop').addEventListener('click', stopPlaying);

// ---- opening --------------------------------------------------------------

async function openFile(file) {
  if (file) {
    document.body.dataset.state = 'opening';
    try {
      await open(await file.arrayBuffer(), file.name);
    } catch (error) {
      showFailure(`${file.name}: ${error.message || error}`);
    }
  }
}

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
  open,
  // The whole listing, as bsqlist writes it.
  listing: () => state.listing,
  // The ten BSEQs: number, name, used.
  bseqs: () => state.bseqs.map((b) => ({number: b.number, name: b.name, used: b.used})),
  // The notes of BSEQ n as bsq2mid places them: track, slot, channel
  // (1..16), pitch, velocity, start and end tick, file offset.
  notes: (n) => {
    const data = roll(n);
    return data ? data.notes.map((note) => ({...note})) : [];
  },
  // Shows BSEQ n in the roll.
  show: (n) => show(n),
  // Where note i of the shown BSEQ is drawn, in the window's pixels, after
  // scrolling the roll to it; null when there is no such note.
  noteBox: (i) => {
    const data = shownRoll();
    if (!data || !data.notes[i]) {
      return null;
    }
    scroller.scrollLeft = Math.max(0, data.notes[i].start * scale - scroller.clientWidth / 3);
    drawRoll();
    const r = noteRect(data, data.notes[i]);
    const box = canvas.getBoundingClientRect();
    return {x: box.left + r.x, y: box.top + r.y, width: r.w, height: r.h};
  },
  // The player: playing or not, the cursor's tick, notes started.
  playback: () => ({playing: player.playing, tick: player.tick, scheduled: player.scheduled}),
  // Milliseconds the last open took: the listing, the first roll, in all.
  timings: () => state.timings,
};

coreReady.then(() => {
  document.body.dataset.core = 'ready';
  layoutRoll();
  drawRoll();
});
})();
