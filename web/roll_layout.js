// The roll's layout, without the page: a BSEQ's notes and conductor marks
// as the core places them, made ready to be drawn a part at a time; the
// pitch rows and the keyboard's names; the horizontal scale and its zoom;
// and the labels of the lanes above the notes, fitted so that none runs
// into the next.

import {drumChannel, drumLabel} from './drum_names.js';
import {trackColours} from './palette.js';
import {firstFailing, lastAtOrBefore} from './sorted.js';
import {makeTempoMap} from './tempo_map.js';

// The piano keyboard down the left edge, and the lanes above the notes:
// bar numbers; meters and tempos; chords; the control track's settings.
export const keyboardWidth = 46;
export const lanes = {
  bars: {top: 0, height: 14},
  conductor: {top: 14, height: 14},
  chords: {top: 28, height: 15},
  settings: {top: 43, height: 10},
};
export const band = 56;       // the lanes' height: the notes start below it
export const labelFont = 11;  // px, the keyboard's names and the lanes' labels

// The most and the fewest pixels a tick may take.
export const largestScale = 8;
export const smallestScale = 1 / 4096;

// The roll of a BSEQ from the core's data (bsqview_bseq()): the tracks with
// their colours, the notes in columns of typed arrays in the core's order
// (note i's start is starts[i]), their order by start, the pitch range, the
// drum keys used, the tempo map and the lanes' labels. The notes as objects
// (notes[i]) are made when first asked for: drawing reads the columns.
// The piano's rows show the pitches `low` to `high` of the notes not on
// channel 10; each track has the channels its notes go on (noteChannels).
// `data.notes` is the core's notes, each [slot, channel, pitch, velocity,
// start, end, offset], or a Uint32Array of those seven columns one after
// the other (bsqview_roll()).
export function prepareRoll(data, ticksPerQuarter, chordsSlot) {
  const tracks = trackStyles(data.tracks);
  const {count, slots, channels, pitches, velocities, starts, ends, offsets} =
      columnsOf(ArrayBuffer.isView(data.notes) ? data.notes : noteColumns(data.notes));
  const tempoMap = makeTempoMap(data.marks, ticksPerQuarter);
  const trackOf = tracksOfNotes(slots, tracks);
  noteChannelsOf(trackOf, channels, tracks).forEach((set, t) => {
    tracks[t].noteChannels = set;
  });
  return withNoteObjects({
    end: data.end,
    bars: data.bars,
    tracks,
    trackOfSlot: new Map(tracks.map((t) => [t.slot, t])),
    chordsSlot,
    count,
    trackOf,
    channels,
    pitches,
    velocities,
    starts,
    ends,
    offsets,
    ...startOrder(starts, ends),
    drumKeys: drumKeysOf(channels, pitches),
    ...pianoSpan(channels, pitches),
    tempoMap,
    ...laneLabels(data.marks, tempoMap, data.end),
  });
}

// The tracks of the core's data, in its order, each with its index, its
// colour, the dark shades of its edge and of a note too small for one, and
// the three shades of its notes' velocities.
function trackStyles(tracks) {
  const colours = trackColours(tracks.length);
  return tracks.map((t, index) => ({
                      ...t,
                      index,
                      colour: colours[index],
                      edge: mix(colours[index], '#000000', 0.35),
                      solid: mix(colours[index], '#000000', 0.2),
                      shades: [0.5, 0.25, 0].map((white) => mix(colours[index], '#ffffff', white)),
                    }));
}

const noteFields = 7;

// The seven columns of a table of the notes' fields, one column after the
// other, as views of it; and how many notes it holds.
function columnsOf(table) {
  const count = table.length / noteFields;
  const column = (k) => table.subarray(k * count, (k + 1) * count);
  const [slots, channels, pitches, velocities, starts, ends, offsets] =
      [0, 1, 2, 3, 4, 5, 6].map(column);
  return {count, slots, channels, pitches, velocities, starts, ends, offsets};
}

// Each note's track, its index in `tracks`, from its slot.
function tracksOfNotes(slots, tracks) {
  const indexOfSlot = new Uint8Array(256);  // slots are small numbers
  for (const t of tracks) {
    indexOfSlot[t.slot] = t.index;
  }
  const trackOf = new Uint8Array(slots.length);
  for (let i = 0; i < slots.length; i++) {
    trackOf[i] = indexOfSlot[slots[i]];
  }
  return trackOf;
}

const indexRoom = 2 ** 21;  // more notes than a BSEQ's events can make

// The notes by start, then by the core's order: byStart[k] is the k-th
// note's index; and reach[k], the latest end of the notes up to it, so that
// the first note that may still sound at a tick is found by halving.
export function startOrder(starts, ends) {
  const count = starts.length;
  // Start and index in one number, sorted as numbers (well inside a
  // double's 53 bits).
  const keys = new Float64Array(count);
  for (let i = 0; i < count; i++) {
    keys[i] = starts[i] * indexRoom + i;
  }
  keys.sort();
  const byStart = new Uint32Array(count);
  const reach = new Float64Array(count);
  let latest = -Infinity;
  for (let k = 0; k < count; k++) {
    const i = keys[k] % indexRoom;
    byStart[k] = i;
    latest = Math.max(latest, ends[i]);
    reach[k] = latest;
  }
  return {byStart, reach};
}

// The drum keys the notes on channel 10 play, from the lowest.
function drumKeysOf(channels, pitches) {
  const drums = new Set();
  for (let i = 0; i < channels.length; i++) {
    if (channels[i] === drumChannel) {
      drums.add(pitches[i]);
    }
  }
  return [...drums].sort((a, b) => a - b);
}

// The pitches of the notes not on channel 10: those the piano's rows show.
function melodicPitches(channels, pitches) {
  let count = 0;
  for (let i = 0; i < channels.length; i++) {
    count += channels[i] === drumChannel ? 0 : 1;
  }
  if (count === channels.length) {
    return pitches;
  }
  const melodic = new Uint32Array(count);
  for (let i = 0, k = 0; i < channels.length; i++) {
    if (channels[i] !== drumChannel) {
      melodic[k++] = pitches[i];
    }
  }
  return melodic;
}

// The channels each track's notes go on, by the track's index, each set
// in the order the notes come in the core's (a track's own channel, and 10
// while a PROGRAM event has it play a drum kit).
function noteChannelsOf(trackOf, channels, tracks) {
  const sets = tracks.map(() => new Set());
  for (let i = 0; i < channels.length; i++) {
    sets[trackOf[i]].add(channels[i]);
  }
  return sets.map((set) => [...set]);
}

// The pitches the piano's rows show: two past the lowest and the highest
// note's, within MIDI's 0 to 127; C3 to C5 for no note.
export function pitchSpan(pitches) {
  if (!pitches.length) {
    return {low: 48, high: 72};
  }
  let low = 127;
  let high = 0;
  for (let i = 0; i < pitches.length; i++) {
    low = Math.min(low, pitches[i]);
    high = Math.max(high, pitches[i]);
  }
  return {low: Math.max(0, low - 2), high: Math.min(127, high + 2)};
}

// The piano's pitches for the notes of `pitches` not on channel 10:
// pitchSpan()'s; none ({low: 0, high: -1}) when every note is a drum's.
function pianoSpan(channels, pitches) {
  const melodic = melodicPitches(channels, pitches);
  return melodic.length || !pitches.length ? pitchSpan(melodic) : {low: 0, high: -1};
}

// The roll with its notes as objects (noteObjects()), made when first read.
function withNoteObjects(roll) {
  let notes = null;
  Object.defineProperty(roll, 'notes', {
    get: () => {
      notes = notes || noteObjects(roll);
      return notes;
    },
    enumerable: true,
  });
  return roll;
}

// The core's notes, each an array of seven numbers, as seven columns.
function noteColumns(notes) {
  const table = new Uint32Array(notes.length * noteFields);
  notes.forEach((note, i) => note.forEach((value, k) => {
    table[k * notes.length + i] = value;
  }));
  return table;
}

// The notes of a roll as objects, in the core's order.
function noteObjects(roll) {
  const notes = new Array(roll.count);
  for (let i = 0; i < roll.count; i++) {
    const track = roll.tracks[roll.trackOf[i]];
    notes[i] = {
      track: track.name,
      slot: track.slot,
      channel: roll.channels[i],
      pitch: roll.pitches[i],
      velocity: roll.velocities[i],
      start: roll.starts[i],
      end: roll.ends[i],
      offset: roll.offsets[i],
      index: i,
    };
  }
  return notes;
}

// A colour `share` of the way from `colour` to `other` (both #RRGGBB).
export function mix(colour, other, share) {
  const channel = (hex, i) => parseInt(hex.slice(1 + 2 * i, 3 + 2 * i), 16);
  let mixed = '#';
  for (let i = 0; i < 3; i++) {
    const value = Math.round(channel(colour, i) * (1 - share) + channel(other, i) * share);
    mixed += value.toString(16).padStart(2, '0');
  }
  return mixed;
}

// The shade of a velocity: 0 for the softest third, 2 for the loudest.
export function velocityLevel(velocity) {
  return velocity < 43 ? 0 : velocity < 86 ? 1 : 2;
}

// What the lanes show: the meter and the tempo that stand at each tick
// where either changes, each chord as far as the next, and each setting.
// Each label has its forms, from the whole text to shorter ones.
function laneLabels(marks, tempoMap, end) {
  const byTick = (a, b) => a.tick - b.tick;
  const standingTempo = new Map(tempoMap.map((t) => [t.tick, t.bpm]));
  const conductor = new Map();
  const entry = (tick) => {
    if (!conductor.has(tick)) {
      conductor.set(tick, {tick, meter: '', tempo: '', offsets: []});
    }
    return conductor.get(tick);
  };
  for (const m of marks) {
    if (m.kind === 'meter') {
      entry(m.tick).meter = `${m.value >> 8}/${m.value & 255}`;
    } else if (m.kind === 'tempo' && standingTempo.get(m.tick) === m.value) {
      entry(m.tick).tempo = String(m.value);
    }
  }
  const conductorLabels = [...conductor.values()].sort(byTick).map((c) => {
    const tempo = c.tempo ? `\u2669=${c.tempo}` : '';
    const whole = [c.meter, tempo].filter(Boolean).join(' ');
    const forms = [whole];
    if (c.tempo) {
      forms.push([c.meter, c.tempo].filter(Boolean).join(' '));
      if (c.meter) {
        forms.push(c.meter);
      }
    }
    return {tick: c.tick, until: Infinity, text: whole, forms};
  });
  const chords = marks.filter((m) => m.kind === 'chord').sort(byTick);
  const chordLabels = chords.map((m, i) => ({
                                   tick: m.tick,
                                   until: i + 1 < chords.length ? chords[i + 1].tick : end,
                                   text: m.text,
                                   forms: [m.text, m.text.replace(/\s+/g, ' ')],
                                   offset: m.offset,
                                 }));
  const settings = marks.filter((m) => m.kind === 'setting').sort(byTick).map((m) => ({
                                                                                tick: m.tick,
                                                                                text: m.text,
                                                                                offset: m.offset,
                                                                              }));
  return {conductorLabels, chordLabels, settings};
}

// The index range [from, to) of `byStart` that holds every note that
// sounds between the ticks `first` and `last`; some in it may have ended
// before `first`.
export function notesInView(roll, first, last) {
  const {byStart, reach, starts} = roll;
  // The first whose reach gets to `first`, and the first that starts after
  // `last`.
  const from = firstFailing(0, byStart.length, (k) => reach[k] < first);
  return {from, to: firstFailing(from, byStart.length, (k) => starts[byStart[k]] <= last)};
}

// The notes of byStart[from, to), a track's together in their order by
// start: order[counts[t]] to order[counts[t + 1] - 1] are the indexes of
// track t's, t the track's index in `roll.tracks`.
export function notesByTrack(roll, from, to) {
  const tracks = roll.tracks.length;
  const counts = new Uint32Array(tracks + 1);
  for (let k = from; k < to; k++) {
    counts[roll.trackOf[roll.byStart[k]] + 1]++;
  }
  for (let t = 0; t < tracks; t++) {
    counts[t + 1] += counts[t];
  }
  const order = new Uint32Array(to - from);
  const place = counts.slice(0, tracks);
  for (let k = from; k < to; k++) {
    const i = roll.byStart[k];
    order[place[roll.trackOf[i]]++] = i;
  }
  return {counts, order};
}

// The bars in view, [from, to) of `bars` (their start ticks): from the last
// that starts at or before `first` to the last that starts by `last`.
export function barsInView(bars, first, last) {
  const from = Math.max(0, lastAtOrBefore(bars, first));
  return {from, to: firstFailing(from, bars.length, (i) => bars[i] <= last)};
}

// The first index of `items` (by tick) whose tick is at least `tick`.
export function firstFrom(items, tick) {
  return firstFailing(0, items.length, (i) => items[i].tick < tick);
}

// ---- pitches --------------------------------------------------------------

const blackKeys = new Set([1, 3, 6, 8, 10]);

export function isBlackKey(pitch) {
  return blackKeys.has(pitch % 12);
}

// A pitch's name as the listing writes it: 60 is C4.
export function pitchName(pitch) {
  const names = ['C', 'C#', 'D', 'D#', 'E', 'F', 'F#', 'G', 'G#', 'A', 'A#', 'B'];
  return `${names[pitch % 12]}${Math.floor(pitch / 12) - 1}`;
}

export const drumGap = 6;          // px between the piano's rows and the drum band
const nameRoom = labelFont + 1;    // px from one name on the keyboard to the next
const drumRowMost = 3 * nameRoom;  // px, a drum row's most when there is no piano

// The rows below the lanes, in `height` pixels: the piano's pitches from
// `high` at the top to `low`, then, with drum keys used (`drums`, from the
// lowest), the drum band after a gap of drumGap: a row for each key, the
// highest at the top. The rows are all as high while that leaves a drum's
// row room for its name; below that the drum rows keep that room, in half
// the height at most, and the piano's rows share the rest. y(pitch) is the
// top of a piano row, drumY(key) of a drum row.
export function rollRows(low, high, drums, height) {
  const keys = Math.max(0, high - low + 1);
  const count = drums.length;
  const gap = count && keys ? drumGap : 0;
  const room = Math.max(0, height - band - gap);
  let drumRow = room / Math.max(1, keys + count);
  if (!keys) {
    drumRow = Math.min(drumRowMost, drumRow);
  } else if (count && drumRow < nameRoom) {
    drumRow = Math.min(nameRoom, room / 2 / count);
  }
  const row = keys ? Math.max(0.5, (room - count * drumRow) / keys) : 0;
  const drumTop = band + keys * row + gap;
  const fromTop = new Map(drums.map((key, k) => [key, count - 1 - k]));
  return {
    row,
    drumRow,
    drumTop,
    bottom: drumTop + count * drumRow,
    y: (pitch) => band + (high - pitch) * row,
    drumY: (key) => drumTop + fromTop.get(key) * drumRow,
  };
}

// The C's that the keyboard names: each octave's when an octave has room
// for a name of `labelFont` pixels, else every second, fourth, ... one.
export function namedCs(low, high, row) {
  const octave = 12 * row;
  let every = 1;
  while (every * octave < labelFont + 1 && every < 16) {
    every *= 2;
  }
  const named = [];
  for (let p = Math.ceil(low / 12) * 12; p <= high; p += 12) {
    if ((p / 12) % every === 0) {
      named.push({pitch: p, text: pitchName(p)});
    }
  }
  return named;
}

// What the keyboard writes down the roll's edge, by rollRows(): the C's of
// namedCs() on the piano, and on the drum band each drum's sound and key
// ("Snare 38"), from the top down, each where it keeps a name's height from
// the one above (a row too small for every name leaves some out: hovering
// the row shows it); a C that would come nearer than that to the first
// drum's name gives way to it. Each {pitch, text, drum, y}, y the middle of
// its row.
export function keyboardNames(rows, low, high, drums) {
  const drumNames = [];
  let free = -Infinity;
  for (let k = drums.length - 1; k >= 0; k--) {
    const pitch = drums[k];
    const y = rows.drumY(pitch) + rows.drumRow / 2;
    if (y >= free) {
      drumNames.push({pitch, text: drumLabel(pitch), drum: true, y});
      free = y + nameRoom;
    }
  }
  const limit = drumNames.length ? drumNames[0].y - nameRoom : Infinity;
  const cs = namedCs(low, high, rows.row)
                 .map((c) => ({...c, drum: false, y: rows.y(c.pitch) + rows.row / 2}))
                 .filter((c) => c.y <= limit);
  return [...cs.reverse(), ...drumNames];
}

// ---- the ruler ------------------------------------------------------------

// The bar that holds `tick`: the index in `bars` (their start ticks) of the
// last that starts at or before it; 0 before the first.
export function barAt(bars, tick) {
  return Math.max(0, lastAtOrBefore(bars, tick));
}

// The ticks of the whole bars from bar `a` to bar `b` (indexes in `bars`,
// either first), both in: from the first's start to the start of the bar
// after the last, or to `end` after the last bar.
export function barSpan(bars, end, a, b) {
  const first = Math.min(a, b);
  const last = Math.max(a, b);
  return {
    from: bars[first],
    to: last + 1 < bars.length ? bars[last + 1] : Math.max(end, bars[last] + 1)
  };
}

// ---- scale ----------------------------------------------------------------

// Pixels per tick that show ticks 0 to `end` in `width` pixels.
export function fitScale(end, width) {
  return clampScale(Math.max(1, width) / Math.max(1, end));
}

export function clampScale(scale) {
  return Math.min(largestScale, Math.max(smallestScale, scale));
}

// Zooms by `factor` about `x`, pixels from the notes' left edge: the tick
// there stays there. `view` is {scale, scroll}: pixels per tick, and the
// pixels scrolled past.
export function zoomAbout(view, factor, x) {
  const tick = (view.scroll + x) / view.scale;
  const scale = clampScale(view.scale * factor);
  return {scale, scroll: Math.max(0, tick * scale - x)};
}

// ---- labels ---------------------------------------------------------------

const ellipsis = '\u2026';
const gap = 4;  // px between one label and the next

// The longest start of `text` that, with an ellipsis, is at most `room`
// pixels wide by `measure`; '' when not even one character is.
export function shorten(text, room, measure) {
  if (measure(text) <= room) {
    return text;
  }
  if (measure(ellipsis) >= room) {
    return '';  // every start of it comes with the ellipsis
  }
  const fits = (length) => measure(text.slice(0, length).trimEnd() + ellipsis) <= room;
  const kept = firstFailing(1, text.length, fits) - 1;
  return kept > 0 ? text.slice(0, kept).trimEnd() + ellipsis : '';
}

// The labels of a lane in view, each at `x(label.tick)`: its text the first
// of its forms that fits before the next label (and before its `until`), or
// the last form shortened; '' when nothing fits. None runs into the next.
export function fitLabels(labels, x, measure, right = Infinity) {
  return labels.map((label, i) => {
    const at = x(label.tick);
    const next = i + 1 < labels.length ? x(labels[i + 1].tick) : right;
    const until = label.until === undefined || label.until === Infinity ? Infinity : x(label.until);
    const room = Math.min(next, until, right) - at - gap;
    let text = label.forms.find((form) => measure(form) <= room);
    if (text === undefined) {
      text = shorten(label.forms[label.forms.length - 1], room, measure);
    }
    return {label, x: at, width: Math.max(0, room), text};
  });
}

// The bar numbers to write among bars starting at `starts` (ticks, from
// bar `first` on): each where it ends before the next one written begins.
export function barNumbers(starts, first, x, measure) {
  const numbers = [];
  let free = -Infinity;
  starts.forEach((tick, i) => {
    const at = x(tick);
    const text = String(first + i + 1);
    if (at >= free) {
      numbers.push({x: at, text});
      free = at + measure(text) + 2 * gap;
    }
  });
  return numbers;
}
