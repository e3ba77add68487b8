// The roll's pane: a canvas that stays in place over a strip as wide as the
// BSEQ at the scale, so that the strip's scroll bar scrolls it. It draws,
// on each frame that needs it, only what is in view: the piano keyboard
// down the left edge, the lanes of bar numbers, meters and tempos, chords
// and settings, the notes and the player's cursor.

import {drumChannel, drumLabel, drumName} from './drum_names.js';
import {band, barAt, barNumbers, barsInView, barSpan, drumGap, firstFrom, fitLabels, fitScale, isBlackKey, keyboardNames, keyboardWidth, labelFont, lanes, mix, notesByTrack, notesInView, pitchName, rollRows, velocityLevel, zoomAbout,} from './roll_layout.js';

const font = `${labelFont}px system-ui, sans-serif`;

// A #RRGGBB colour as an opaque pixel of an ImageData's 32-bit view, whose
// bytes are red, green, blue and alpha in memory order.
const littleEndian = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;
function packed(colour) {
  const value = parseInt(colour.slice(1), 16);
  const [r, g, b] = [value >> 16, (value >> 8) & 0xff, value & 0xff];
  return littleEndian ? ((0xff << 24) | (b << 16) | (g << 8) | r) >>> 0 :
                        ((r << 24) | (g << 16) | (b << 8) | 0xff) >>> 0;
}

// A track's colours as drawn: faint, most of the way to white, when `dim`.
function faint(track, dim) {
  if (!dim) {
    return track;
  }
  const pale = (colour) => mix(colour, '#ffffff', 0.75);
  return {
    slot: track.slot,
    edge: pale(track.edge),
    solid: pale(track.solid),
    shades: track.shades.map(pale),
  };
}


// A drum's mark: a diamond as wide as its row is high, odd so that it has
// a middle column at the note's start, from 7 to 13 pixels.
function drumMark(h) {
  return Math.min(13, Math.max(7, h | 1));
}

// Sets to `colour` the device pixels of a layer (RollView.noteLayer(), with
// `left`, the device pixels of the keyboard left of the notes) in [x, x + w)
// by [y, y + h), in CSS pixels; with `diamond`, those of the diamond in that
// box.
function setBox(paint, x, y, w, h, colour, diamond) {
  const {pixels, stride, ratio, left} = paint;
  const y0 = Math.max(0, Math.round(y * ratio));
  const y1 = Math.min(paint.height, Math.round((y + h) * ratio));
  const middle = (y + h / 2) * ratio;
  const half = (h / 2) * ratio;
  for (let row = y0; row < y1; row++) {
    // A diamond's row is as wide as it is near the middle.
    const inset = diamond ? (w / 2) * Math.min(1, Math.abs(row + 0.5 - middle) / half) : 0;
    const x0 = Math.max(left, Math.round((x + inset) * ratio));
    const x1 = Math.min(stride, Math.round((x + w - inset) * ratio));
    // A note a few pixels long is set a pixel at a time, faster than a
    // call to fill() for each row.
    for (let at = row * stride + x0, stop = row * stride + x1; at < stop; at++) {
      pixels[at] = colour;
    }
  }
}

// The loop's colours: on the ruler, and over the roll's rows.
const loopOnRuler = '#f2b233';
const loopOverRows = 'rgba(242, 178, 51, 0.16)';
const dragOnRuler = 'rgba(242, 178, 51, 0.55)';

export class RollView {
  // `scroller`: the strip that scrolls; `width`: the element that makes it
  // as wide as the BSEQ; `canvas`: where it is drawn; `tooltip`: the box
  // that shows what is under the pointer, given by `describe(note)`;
  // `onNote(note)`: a note clicked; `onBar(tick)`: the ruler of bar numbers
  // clicked, at the start of the bar; `onLoop(loop)`: a loop of whole bars
  // ({from, to}, ticks) dragged on the ruler.
  constructor({scroller, width, canvas, tooltip, pane, describe, onNote, onBar, onLoop}) {
    this.scroller = scroller;
    this.width = width;
    this.canvas = canvas;
    this.context = canvas.getContext('2d');
    this.tooltip = tooltip;
    this.pane = pane;
    this.describe = describe;
    this.roll = null;
    this.empty = '';
    this.scale = 0.25;          // pixels per tick
    this.keys = keyboardWidth;  // the keyboard's width, wider for drums' names
    this.withChords = true;
    this.selected = -1;       // the highlighted notes' event offset
    this.cursor = -1;         // the player's tick, or -1
    this.loop = null;         // the loop's ticks {from, to}, or null
    this.dragging = null;     // the bars of a drag on the ruler {from, to}
    this.dimmed = new Set();  // the slots of the tracks drawn faint: those that do not sound
    this.pointerX = -1;       // where the pointer is over the notes, or -1
    this.left = 0;            // the strip's scroll, as last read
    this.frame = 0;
    this.drawn = {notes: 0};
    this.widths = new Map();  // the lanes' texts measured
    scroller.addEventListener('scroll', () => this.drawSoon());
    scroller.addEventListener('wheel', (event) => this.wheel(event), {passive: false});
    canvas.addEventListener('mousemove', (event) => this.hover(event));
    canvas.addEventListener('mouseleave', () => {
      this.pointerX = -1;
      tooltip.hidden = true;
    });
    canvas.addEventListener('mousedown', (event) => this.rulerDown(event));
    window.addEventListener('mousemove', (event) => this.rulerMove(event));
    window.addEventListener('mouseup', (event) => this.rulerUp(event, onBar, onLoop));
    canvas.addEventListener('click', (event) => {
      const note = this.noteAt(...this.point(event));
      if (note) {
        onNote(note);
      }
    });
  }

  // The notes' area: its left edge in the canvas and its width.
  get notesWidth() {
    return Math.max(1, this.canvas.clientWidth - this.keys);
  }

  // Shows `roll` (prepareRoll()), fitted to the width; with none, `empty`.
  show(roll, empty = '') {
    this.roll = roll;
    this.empty = empty;
    this.selected = -1;
    this.cursor = -1;
    this.loop = null;
    this.dragging = null;
    this.keys = this.keyboardFor(roll);
    this.size();
    this.fit();
  }

  // The keyboard's width for `roll`: room for the drums' names it writes.
  keyboardFor(roll) {
    let widest = 0;
    for (const key of roll ? roll.drumKeys : []) {
      widest = Math.max(widest, this.measure(drumLabel(key)));
    }
    return Math.max(keyboardWidth, Math.ceil(widest) + 10);
  }

  // Sizes the canvas to the strip, as the window or the split changed it,
  // and draws it again.
  layout() {
    this.size();
    this.setScale(this.scale, this.scroller.scrollLeft);
  }

  size() {
    const width = this.scroller.clientWidth;
    const height = this.scroller.clientHeight;  // less the scroll bar
    const ratio = window.devicePixelRatio || 1;
    this.canvas.style.width = width + 'px';
    this.canvas.style.height = height + 'px';
    this.canvas.width = Math.round(width * ratio);
    this.canvas.height = Math.round(height * ratio);
    this.context.setTransform(ratio, 0, 0, ratio, 0, 0);
  }

  setScale(scale, scroll) {
    this.scale = scale;
    const end = this.roll ? this.roll.end : 0;
    this.width.style.width = this.keys + Math.ceil(end * scale) + 40 + 'px';
    this.scroller.scrollLeft = scroll;
    this.draw();
  }

  // The whole BSEQ in the width.
  fit() {
    this.setScale(this.roll ? fitScale(this.roll.end, this.notesWidth - 8) : this.scale, 0);
  }

  // Zooms by `factor` about the pointer when it is over the notes, else
  // about the middle.
  zoom(factor, x = this.pointerX >= 0 ? this.pointerX : this.notesWidth / 2) {
    if (!this.roll) {
      return;
    }
    const view = zoomAbout({scale: this.scale, scroll: this.scroller.scrollLeft}, factor, x);
    this.setScale(view.scale, view.scroll);
  }

  wheel(event) {
    if (event.ctrlKey) {
      event.preventDefault();
      const [x] = this.point(event);
      this.zoom(event.deltaY < 0 ? 1.25 : 0.8, Math.max(0, x - this.keys));
    } else if (Math.abs(event.deltaY) > Math.abs(event.deltaX) && !event.shiftKey) {
      // Nothing scrolls up and down: the wheel scrolls along the BSEQ.
      event.preventDefault();
      this.scroller.scrollLeft += event.deltaY;
    }
  }

  // Scrolls so that `tick` is in view, a third from the left when it was not.
  reveal(tick) {
    const at = tick * this.scale;
    const left = this.scroller.scrollLeft;
    if (at < left || at > left + this.notesWidth - 20) {
      this.scroller.scrollLeft = Math.max(0, at - this.notesWidth / 3);
    }
  }

  // Keeps the player's cursor in view as it moves on.
  follow(tick) {
    this.cursor = tick;
    const at = tick * this.scale;
    const left = this.scroller.scrollLeft;
    if (at > left + this.notesWidth * 0.85 || at < left) {
      this.scroller.scrollLeft = Math.max(0, at - this.notesWidth * 0.15);
    }
    this.drawSoon();
  }

  drawSoon() {
    if (!this.frame) {
      this.frame = requestAnimationFrame(() => {
        this.frame = 0;
        this.draw();
      });
    }
  }

  // A point of an event in the canvas's pixels.
  point(event) {
    const box = this.canvas.getBoundingClientRect();
    return [event.clientX - box.left, event.clientY - box.top];
  }

  // A tick's x in the canvas, as scrolled when `left` was last read (at
  // each draw and each look under the pointer: a read of the strip's scroll
  // for each note would cost more than the note).
  x(tick) {
    return this.keys + tick * this.scale - this.left;
  }

  readScroll() {
    this.left = this.scroller.scrollLeft;
  }

  // The rows (rollRows()): the piano's, then the drum band's, with each
  // one's top and height on whole pixels as the notes are drawn, by pitch
  // (top, height) and by drum key (drumTops, drumHeights).
  rows() {
    const roll = this.roll;
    const rows = rollRows(roll.low, roll.high, roll.drumKeys, this.canvas.clientHeight - 4);
    rows.top = new Int32Array(128);
    rows.height = new Int32Array(128);
    for (let p = roll.low; p <= roll.high; p++) {
      rows.top[p] = Math.round(rows.y(p));
      rows.height[p] = Math.max(1, Math.round(rows.y(p - 1)) - rows.top[p] - 1);
    }
    rows.drumTops = new Int32Array(128);
    rows.drumHeights = new Int32Array(128);
    for (const key of roll.drumKeys) {
      const y = rows.drumY(key);
      rows.drumTops[key] = Math.round(y);
      rows.drumHeights[key] = Math.max(1, Math.round(y + rows.drumRow) - rows.drumTops[key] - 1);
    }
    return rows;
  }

  // Where a note is drawn, in the canvas's pixels.
  noteRect(note, rows = this.rows()) {
    return this.rectOf(note.index, rows);
  }

  // Where note i of the roll is drawn: a bar of its length on its pitch's
  // row, or a drum's mark on its key's row of the drum band, a few pixels
  // wide about its start, whatever its length.
  rectOf(i, rows) {
    const roll = this.roll;
    // On whole pixels: a rectangle that fills its pixels whole is drawn
    // with no edges to blend, many times faster.
    const x = Math.round(this.x(roll.starts[i]));
    const pitch = roll.pitches[i];
    if (roll.channels[i] === drumChannel) {
      // As high as it is wide, in the middle of a taller row.
      const row = rows.drumHeights[pitch];
      const w = drumMark(row);
      const h = Math.min(row, w);
      return {x: x - (w >> 1), y: rows.drumTops[pitch] + ((row - h) >> 1), w, h};
    }
    const h = rows.height[pitch];
    return {x, y: rows.top[pitch], w: Math.max(2, Math.round(this.x(roll.ends[i])) - x - 1), h};
  }

  shown(note) {
    return this.withChords || note.slot !== this.roll.chordsSlot;
  }

  // Whether note i of the roll is drawn: the CHORDS track's only when on.
  shownAt(i) {
    return this.withChords || this.roll.tracks[this.roll.trackOf[i]].slot !== this.roll.chordsSlot;
  }

  // The ticks in view.
  ticksInView() {
    this.readScroll();
    const first = this.left / this.scale;
    return {first, last: first + this.notesWidth / this.scale};
  }

  // A text's width in the lanes' font: the sum of its characters' widths,
  // each measured once, and kept for the text. Kerning only draws letters
  // together, so the sum is never short of the text as drawn by more than a
  // pixel or two, which the gap between labels takes up.
  measure(text) {
    let width = this.widths.get(text);
    if (width !== undefined) {
      return width;
    }
    width = 0;
    for (const character of text) {
      let w = this.widths.get(character);
      if (w === undefined) {
        if (this.context.font !== this.measuredFont) {
          this.context.font = font;
          this.measuredFont = this.context.font;  // as the canvas writes it back
        }
        w = this.context.measureText(character).width;
        this.widths.set(character, w);
      }
      width += w;
    }
    if (this.widths.size > 100000) {
      this.widths.clear();  // a bound on what is kept, over many files
    }
    this.widths.set(text, width);
    return width;
  }

  draw() {
    const c = this.context;
    const width = this.canvas.clientWidth;
    const height = this.canvas.clientHeight;
    c.clearRect(0, 0, width, height);
    c.font = font;
    c.textBaseline = 'alphabetic';
    const roll = this.roll;
    if (!roll) {
      c.fillStyle = '#555';
      c.font = '14px system-ui, sans-serif';
      c.fillText(this.empty, 16, 32);
      this.drawn = {notes: 0};
      this.keyNames = [];
      return;
    }
    const rows = this.rows();
    const {first, last} = this.ticksInView();
    c.save();
    c.beginPath();
    c.rect(this.keys, 0, width - this.keys, height);
    c.clip();
    this.drawRows(rows, width);
    this.drawLoop(height);
    this.drawBars(first, last, height);
    this.drawLanes(first, last, width);
    this.drawNotes(rows, first, last);
    if (this.cursor >= 0) {
      c.fillStyle = '#d00';
      c.fillRect(Math.round(this.x(this.cursor)), 0, 2, height);
    }
    c.restore();
    this.drawKeyboard(rows, height);
  }

  // The black keys' rows shaded, a line under each C; the drum band's rows
  // shaded in turn, under a line that parts it from the piano's.
  drawRows(rows, width) {
    const c = this.context;
    for (let p = this.roll.low; p <= this.roll.high; p++) {
      const y = rows.y(p);
      if (isBlackKey(p)) {
        c.fillStyle = '#eeeef2';
        c.fillRect(this.keys, y, width, rows.row);
      }
      if (p % 12 === 0) {
        c.fillStyle = '#c8c8d0';
        c.fillRect(this.keys, y + rows.row - 1, width, 1);
      }
    }
    const drums = this.roll.drumKeys;
    drums.forEach((key, k) => {
      if ((drums.length - 1 - k) % 2 === 1) {
        c.fillStyle = '#f1f1ec';
        c.fillRect(this.keys, rows.drumY(key), width, rows.drumRow);
      }
    });
    this.drawDrumRule(rows, this.keys, width);
  }

  // The line over the drum band, in the gap above it.
  drawDrumRule(rows, from, width) {
    if (this.roll.drumKeys.length && this.roll.high >= this.roll.low) {
      this.context.fillStyle = '#8a8a96';
      this.context.fillRect(from, Math.round(rows.drumTop - drumGap / 2) - 1, width, 2);
    }
  }

  drawBars(first, last, height) {
    const c = this.context;
    const bars = this.roll.bars;
    const {from, to} = barsInView(bars, first, last);
    c.fillStyle = '#c0c0c8';
    for (let i = from; i < to; i++) {
      c.fillRect(Math.round(this.x(bars[i])), lanes.bars.height - 2, 1, height);
    }
    c.fillStyle = '#333';
    const x = (tick) => this.x(tick) + 3;
    for (const n of barNumbers(bars.slice(from, to), from, x, (t) => this.measure(t))) {
      c.fillText(n.text, n.x, lanes.bars.top + 11);
    }
  }

  // The labels of a lane in view, fitted; `labels` by tick.
  fittedLane(labels, first, last, width) {
    const from = Math.max(0, firstFrom(labels, first) - 1);
    const to = Math.min(labels.length, firstFrom(labels, last) + 1);
    const x = (tick) => this.x(tick) + 2;
    return fitLabels(labels.slice(from, to), x, (t) => this.measure(t), Infinity)
        .filter((f) => f.x < width);
  }

  drawLanes(first, last, width) {
    const c = this.context;
    const conductor = this.fittedLane(this.roll.conductorLabels, first, last, width);
    c.fillStyle = '#0b4f8a';
    for (const f of conductor) {
      if (f.text) {
        c.fillText(f.text, f.x, lanes.conductor.top + 11);
      } else {
        // No room to write it: a mark to hover for it.
        c.fillRect(Math.round(f.x - 2), lanes.conductor.top + 4, 1, 7);
      }
    }
    const chords = this.fittedLane(this.roll.chordLabels, first, last, width);
    for (const f of chords) {
      c.fillStyle = '#f3efe2';
      c.fillRect(f.x - 2, lanes.chords.top + 1, Math.max(1, f.width + 2), lanes.chords.height - 2);
      c.fillStyle = '#222';
      c.fillText(f.text, f.x, lanes.chords.top + 11);
    }
    this.lanesShown = {conductor, chords};
    c.fillStyle = '#4a7f1c';
    const settings = this.roll.settings;
    const from = Math.max(0, firstFrom(settings, first) - 1);
    for (let i = from; i < settings.length && settings[i].tick <= last; i++) {
      const at = this.x(settings[i].tick);
      c.beginPath();
      c.moveTo(at, lanes.settings.top);
      c.lineTo(at + 5, lanes.settings.top);
      c.lineTo(at, lanes.settings.top + 8);
      c.fill();
    }
  }

  // The notes in view: each track's in turn, the later tracks on top, each
  // note edged in its track's dark shade and filled with the shade of its
  // velocity, or, too small for that, filled with a shade a little darker
  // than the track's colour, which stands out on white even when pale; a
  // drum's note a diamond at its start. They are set as pixels of a layer
  // of their own, which is then drawn at once: tens of thousands of
  // rectangles drawn one by one take the canvas a tenth of a second.
  drawNotes(rows, first, last) {
    const roll = this.roll;
    const {from, to} = notesInView(roll, first, last);
    const layer = this.noteLayer();
    layer.pixels.fill(0);
    const paint = {...layer, left: Math.round(this.keys * layer.ratio)};
    const {counts, order} = notesByTrack(roll, from, to);
    let drawn = 0;
    let dimmed = 0;
    for (let t = 0; t < roll.tracks.length; t++) {
      const dim = this.dimmed.has(roll.tracks[t].slot);
      const track = faint(roll.tracks[t], dim);
      if (!this.withChords && track.slot === roll.chordsSlot) {
        continue;
      }
      const set =
          this.setTrackPixels(paint, track, order.subarray(counts[t], counts[t + 1]), rows, first);
      drawn += set;
      dimmed += dim ? set : 0;
    }
    layer.context.putImageData(layer.image, 0, 0);
    this.context.drawImage(layer.canvas, 0, 0, this.canvas.clientWidth, this.canvas.clientHeight);
    this.outlineSelected(rows, from, to);
    this.drawn = {notes: drawn, dimmed};
  }

  // Sets the pixels of a track's notes (`notes`, their indexes) that have
  // not ended before the tick `first`, in the colours of `track` (faint()).
  // Yields how many it set.
  setTrackPixels(paint, track, notes, rows, first) {
    const roll = this.roll;
    const edge = packed(track.edge);
    const shades = track.shades.map(packed);
    const solid = packed(track.solid);
    let set = 0;
    for (const i of notes) {
      if (roll.ends[i] < first) {
        continue;
      }
      const r = this.rectOf(i, rows);
      const drum = roll.channels[i] === drumChannel;
      if (r.w > 3 && r.h > 3) {
        const shade = shades[velocityLevel(roll.velocities[i])];
        setBox(paint, r.x, r.y, r.w, r.h, edge, drum);
        setBox(paint, r.x + 1, r.y + 1, r.w - 2, r.h - 2, shade, drum);
      } else {
        setBox(paint, r.x, r.y, r.w, r.h, solid, false);  // too small for an edge
      }
      set++;
    }
    return set;
  }

  // The selected event's notes in view, each outlined.
  outlineSelected(rows, from, to) {
    if (this.selected < 0) {
      return;
    }
    const roll = this.roll;
    const c = this.context;
    c.strokeStyle = '#000';
    c.lineWidth = 2;
    for (let k = from; k < to; k++) {
      const i = roll.byStart[k];
      if (roll.offsets[i] === this.selected && this.shownAt(i)) {
        const r = this.rectOf(i, rows);
        c.strokeRect(r.x - 1, r.y - 1, r.w + 2, r.h + 2);
      }
    }
  }

  // The notes' layer, as large as the canvas in device pixels.
  noteLayer() {
    const {width, height} = this.canvas;
    if (!this.layer || this.layer.canvas.width !== width || this.layer.canvas.height !== height) {
      const canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      const context = canvas.getContext('2d');
      const image = context.createImageData(width, height);
      this.layer = {
        canvas,
        context,
        image,
        pixels: new Uint32Array(image.data.buffer),
        stride: width,
        height,
        ratio: width / Math.max(1, this.canvas.clientWidth),
      };
    }
    return this.layer;
  }

  // The keyboard: a white key or a black one for each row, each C named.
  drawKeyboard(rows, height) {
    const c = this.context;
    c.fillStyle = '#fff';
    c.fillRect(0, 0, this.keys, height);
    for (let p = this.roll.low; p <= this.roll.high; p++) {
      const y = rows.y(p);
      if (isBlackKey(p)) {
        c.fillStyle = '#2b2b33';
        c.fillRect(0, y, this.keys * 0.55, rows.row);
      } else if (p % 12 === 0 || p % 12 === 5) {
        c.fillStyle = '#b8b8c0';  // between E and F, and B and C
        c.fillRect(0, y + rows.row - 0.5, this.keys, 0.5);
      }
    }
    const roll = this.roll;
    // The drum band's side: no keys, a name a row.
    if (roll.drumKeys.length) {
      c.fillStyle = '#f1f1ec';
      c.fillRect(0, rows.drumTop, this.keys, rows.bottom - rows.drumTop);
      this.drawDrumRule(rows, 0, this.keys);
    }
    c.textBaseline = 'middle';
    this.keyNames = [];
    for (const named of keyboardNames(rows, roll.low, roll.high, roll.drumKeys)) {
      const width = this.measure(named.text);
      const x = this.keys - 4 - width;
      this.keyNames.push({text: named.text, x, y: named.y, width, drum: named.drum});
      c.fillStyle = '#111';
      c.fillText(named.text, x, named.y);
    }
    c.textBaseline = 'alphabetic';
    c.fillStyle = '#fff';
    c.fillRect(0, 0, this.keys, band);
    // The lanes' names beside them.
    c.fillStyle = '#555';
    for (const [lane, name] of [['bars', 'bar'], ['conductor', 'tempo'], ['chords', 'chord']]) {
      c.fillText(name, this.keys - 4 - this.measure(name), lanes[lane].top + 11);
    }
    c.fillStyle = '#9a9aa4';
    c.fillRect(this.keys - 1, 0, 1, height);
  }

  // The note under a point of the canvas: the last drawn, as it is on top
  // (the latest of the latest track).
  noteAt(px, py) {
    if (!this.roll || px < this.keys || py < band) {
      return null;
    }
    const roll = this.roll;
    const rows = this.rows();
    const {first, last} = this.ticksInView();
    const {from, to} = notesInView(roll, first, last);
    let found = -1;
    for (let k = from; k < to; k++) {
      const i = roll.byStart[k];
      if (!this.shownAt(i) || (found >= 0 && roll.trackOf[i] < roll.trackOf[found])) {
        continue;
      }
      const r = this.rectOf(i, rows);
      if (px >= r.x && px <= r.x + r.w && py >= r.y && py <= r.y + r.h) {
        found = i;
      }
    }
    return found >= 0 ? roll.notes[found] : null;
  }

  // The lanes' label under a point: its whole text; '' for none.
  labelAt(px, py) {
    if (!this.roll || !this.lanesShown) {
      return '';
    }
    if (px < this.keys) {
      return this.keyAt(py);
    }
    if (this.onRuler(px, py)) {
      return `Bar ${this.barAtX(px) + 1}: a click plays from it, a drag loops bars`;
    }
    const lane = py < lanes.conductor.top ? null :
        py < lanes.chords.top             ? this.lanesShown.conductor :
        py < lanes.settings.top           ? this.lanesShown.chords :
                                            null;
    if (lane) {
      const f = lane.find((l) => px >= l.x && px < l.x + Math.max(l.width, 6));
      return f ? f.label.text : '';
    }
    if (py >= lanes.settings.top && py < band) {
      const s = this.roll.settings.find((m) => Math.abs(this.x(m.tick) + 2 - px) <= 4);
      return s ? s.text : '';
    }
    return '';
  }

  // The key whose row of the keyboard is at `py`: a piano row's pitch
  // ("C#4"), a drum row's key and General MIDI name ("38 Acoustic Snare");
  // '' for none.
  keyAt(py) {
    const roll = this.roll;
    const rows = this.rows();
    if (py >= rows.drumTop && py < rows.bottom) {
      const k = roll.drumKeys.length - 1 - Math.floor((py - rows.drumTop) / rows.drumRow);
      const key = roll.drumKeys[k];
      return key === undefined ? '' : drumName(key) ? `${key} ${drumName(key)}` : String(key);
    }
    const pitch = roll.high - Math.floor((py - band) / rows.row);
    return py >= band && rows.row > 0 && pitch >= roll.low && pitch <= roll.high ?
        pitchName(pitch) :
        '';
  }

  // ---- the ruler: a click plays from a bar, a drag loops bars -------------

  // The bar under x in the canvas.
  barAtX(px) {
    this.readScroll();
    return barAt(this.roll.bars, Math.max(0, (px - this.keys + this.left) / this.scale));
  }

  onRuler(px, py) {
    return this.roll && this.roll.bars.length > 0 && px >= this.keys &&
        py < lanes.bars.top + lanes.bars.height;
  }

  rulerDown(event) {
    const [px, py] = this.point(event);
    if (event.button !== 0 || !this.onRuler(px, py)) {
      return;
    }
    event.preventDefault();  // no text selected by the drag
    this.press = {x: px, bar: this.barAtX(px)};
  }

  rulerMove(event) {
    if (!this.press) {
      return;
    }
    const [px] = this.point(event);
    if (this.dragging || Math.abs(px - this.press.x) > 4) {
      this.dragging = {from: this.press.bar, to: this.barAtX(px)};
      this.drawSoon();
    }
  }

  rulerUp(event, onBar, onLoop) {
    if (!this.press) {
      return;
    }
    this.rulerMove(event);
    const {bar} = this.press;
    const drag = this.dragging;
    this.press = null;
    this.dragging = null;
    if (drag) {
      this.loop = barSpan(this.roll.bars, this.roll.end, drag.from, drag.to);
      this.draw();
      onLoop(this.loop);
    } else {
      onBar(this.roll.bars[bar]);
    }
  }

  // The loop over the rows and on the ruler, and the bars of a drag.
  drawLoop(height) {
    const c = this.context;
    const span = (loop, colour, top, h) => {
      const x0 = Math.round(this.x(loop.from));
      c.fillStyle = colour;
      c.fillRect(x0, top, Math.max(1, Math.round(this.x(loop.to)) - x0), h);
    };
    if (this.loop) {
      span(this.loop, loopOverRows, lanes.bars.height, height);
      span(this.loop, loopOnRuler, lanes.bars.top, lanes.bars.height - 1);
    }
    if (this.dragging) {
      const {from, to} = this.dragging;
      span(
          barSpan(this.roll.bars, this.roll.end, from, to), dragOnRuler, lanes.bars.top,
          lanes.bars.height - 1);
    }
  }

  hover(event) {
    const [px, py] = this.point(event);
    this.pointerX = px >= this.keys ? px - this.keys : -1;
    this.canvas.style.cursor = this.onRuler(px, py) ? 'pointer' : '';
    const note = this.noteAt(px, py);
    const text = note ? this.describe(note) : this.labelAt(px, py);
    if (!text) {
      this.tooltip.hidden = true;
      return;
    }
    this.tooltip.textContent = text;
    this.tooltip.hidden = false;
    const pane = this.pane.getBoundingClientRect();
    this.tooltip.style.left =
        Math.max(
            0,
            Math.min(event.clientX - pane.left + 12, pane.width - this.tooltip.offsetWidth - 4)) +
        'px';
    this.tooltip.style.top = event.clientY - pane.top + 14 + 'px';
  }
}
