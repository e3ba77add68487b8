// The listing's line index: the listing's frame (all of it but its event
// lines) cut into lines, and the event lines of each track where the core
// says they stand, made by the core when they are asked for. A listing of
// millions of events is so held as its frame and a few blocks of lines.
// A line's text has each byte as the character of the same code (U+0000 to
// U+00FF), so that it is bsqlist's output read as Latin-1.

import {lastAtOrBefore} from './sorted.js';

const newline = 10;
// The event lines made at once for the pane, and kept at most.
const blockLines = 256;
const blocksKept = 64;
// The event lines a search or a listing's part is made of at once.
export const searchLines = 10000;
const partLines = 1 << 17;

// The bytes as a string, each byte the character of its code.
export function latin1(bytes) {
  // Widened to 16 bits and read as UTF-16: one native pass, where a
  // TextDecoder for 'latin1' would read windows-1252.
  return new TextDecoder('utf-16le').decode(new Uint16Array(bytes));
}

// The start of each line, and after the last the end of the text as if it
// ended with a newline: line i is [starts[i], starts[i + 1] - 1).
export function lineStarts(bytes) {
  let count = 0;
  for (let at = bytes.indexOf(newline); at >= 0; at = bytes.indexOf(newline, at + 1)) {
    count++;
  }
  const open = bytes.length > 0 && bytes[bytes.length - 1] !== newline;
  const starts = new Uint32Array(count + (open ? 1 : 0) + 1);
  let line = 1;
  for (let at = bytes.indexOf(newline); at >= 0; at = bytes.indexOf(newline, at + 1)) {
    starts[line++] = at + 1;
  }
  if (open) {
    starts[line] = bytes.length + 1;
  }
  return starts;
}

// The number of newlines in `text` before `end`.
function newlinesBefore(text, end) {
  let count = 0;
  for (let at = text.indexOf('\n'); at >= 0 && at < end; at = text.indexOf('\n', at + 1)) {
    count++;
  }
  return count;
}

export class ListingIndex {
  // `frame`: the listing less its event lines; `listed`: the core's tracks
  // of it, in its order, [{bseq, track, name, offset, at, count}], their
  // `count` event lines standing at the frame's byte `at` (a line's start);
  // `readLines(k, first, count)`: the bytes of event lines [first, first +
  // count) of listed track k, each with its newline.
  constructor(frame, listed, readLines) {
    this.frame = frame;
    this.readLines = readLines;
    this.starts = lineStarts(frame);
    this.frameLines = this.starts.length - 1;
    let before = 0;  // event lines before the track
    this.tracks = listed.map((t, k) => {
      const frameLine = this.frameLineOfByte(t.at);
      const first = frameLine + before;
      before += t.count;
      // `after`: the event lines up to and with the track's.
      return {...t, k, frameLine, first, after: before};
    });
    this.lineCount = this.frameLines + before;
    this.tracksOf = new Map();
    for (const t of this.tracks) {
      if (!this.tracksOf.has(t.bseq)) {
        this.tracksOf.set(t.bseq, []);
      }
      this.tracksOf.get(t.bseq).push(t);
    }
    this.firstLines = this.tracks.map((t) => t.first);
    this.blocks = new Map();
    this.folded = null;
  }

  // The frame's line that holds byte `at`; a byte at or past the end is past
  // its last line.
  frameLineOfByte(at) {
    return at >= this.frame.length ? this.frameLines :
                                     lastAtOrBefore(this.starts, at, this.frameLines);
  }

  // Where line i is: {track, event} for an event line, {frameLine} else.
  place(i) {
    const k = lastAtOrBefore(this.firstLines, i);
    const t = k >= 0 ? this.tracks[k] : null;
    if (t && i < t.first + t.count) {
      return {track: t, event: i - t.first};
    }
    return {track: null, frameLine: i - (t ? t.after : 0)};
  }

  // The frame's line f, without its newline.
  frameLine(f) {
    const start = this.starts[f];
    const end = this.starts[f + 1] - 1;
    let text = '';
    for (let at = start; at < end; at += 8192) {
      text += String.fromCharCode.apply(null, this.frame.subarray(at, Math.min(end, at + 8192)));
    }
    return text;
  }

  // The bytes of event lines [first, first + count) of track t, from the core.
  eventBytes(t, first, count) {
    const bytes = this.readLines(t.k, first, count);
    if (!bytes) {
      throw new Error('the core has no memory left to make the listing\'s lines');
    }
    return bytes;
  }

  // Line i's text, without its newline.
  line(i) {
    const {track: t, event, frameLine} = this.place(i);
    if (!t) {
      return this.frameLine(frameLine);
    }
    const first = event - (event % blockLines);
    const key = `${t.k}:${first}`;
    let block = this.blocks.get(key);
    if (!block) {
      if (this.blocks.size >= blocksKept) {
        this.blocks.clear();
      }
      block = latin1(this.eventBytes(t, first, Math.min(blockLines, t.count - first))).split('\n');
      this.blocks.set(key, block);
    }
    return block[event - first];
  }

  // The event whose line is line i: {bseq, track, name, offset}; null for a
  // line of no event.
  eventAt(i) {
    const {track: t, event} = this.place(i);
    return t ? {bseq: t.bseq, track: t.track, name: t.name, offset: t.offset + 4 * event} : null;
  }

  // The line of the event at file offset `offset` in a track of BSEQ
  // `bseq`; -1 when none of its tracks lists it.
  lineOfEvent(bseq, offset) {
    for (const t of this.tracksOf.get(bseq) || []) {
      const k = (offset - t.offset) / 4;
      if (Number.isInteger(k) && k >= 0 && k < t.count) {
        return t.first + k;
      }
    }
    return -1;
  }

  // The first line of BSEQ n's tracks: the heading of its first; -1 when
  // no track of it is listed.
  firstLineOf(bseq) {
    const tracks = this.tracksOf.get(bseq);
    return tracks ? Math.max(0, tracks[0].first - 1) : -1;
  }

  // The first of lines [from, to) that holds `wanted` (in lower case), or -1.
  // The frame is searched in its folded text, the event lines
  // searchLines at a time as the core makes them.
  findIn(wanted, from, to) {
    if (this.folded === null) {
      this.folded = latin1(this.frame).toLowerCase();
    }
    for (let i = from; i < to;) {
      const {track: t, event, frameLine} = this.place(i);
      if (t) {
        const count = Math.min(searchLines, t.count - event, to - i);
        // Lower case keeps each Latin-1 character one character.
        const text = latin1(this.eventBytes(t, event, count)).toLowerCase();
        const at = text.indexOf(wanted);
        if (at >= 0) {
          return i + newlinesBefore(text, at);
        }
        i += count;
        continue;
      }
      // The frame's lines up to the next track's event lines or `to`.
      const next = this.tracks.find((u) => u.first > i || (u.first === i && u.count > 0));
      const end = Math.min(to, next ? next.first : this.lineCount);
      const lastFrame = frameLine + (end - i);
      const at = this.folded.indexOf(wanted, this.starts[frameLine]);
      // No match holds a newline: one that starts before the range's end
      // is in it.
      if (at >= 0 && at < this.starts[lastFrame]) {
        return i + (this.frameLineOfByte(at) - frameLine);
      }
      i = end;
    }
    return -1;
  }

  // The search that find() makes, a block of lines at a time: yields after
  // each block the lines searched so far, and returns the line found or -1.
  * finding(text, after, block = searchLines) {
    if (text === '' || text.includes('\n') || this.lineCount === 0) {
      return -1;
    }
    const wanted = text.toLowerCase();
    const n = this.lineCount;
    const start = after + 1 < n ? Math.max(0, after + 1) : 0;
    for (let searched = 0; searched < n;) {
      const from = (start + searched) % n;
      const count = Math.min(block, n - searched, n - from);
      const hit = this.findIn(wanted, from, from + count);
      if (hit >= 0) {
        return hit;
      }
      searched += count;
      yield searched;
    }
    return -1;
  }

  // The next line after line `after` that holds `text`, any case, going on
  // from the first line after the last; -1 when no line holds it.
  find(text, after) {
    const steps = this.finding(text, after);
    let step = steps.next();
    while (!step.done) {
      step = steps.next();
    }
    return step.value;
  }

  // The listing's bytes in order, a part at a time: the frame's pieces and
  // the event lines, partLines of them at a time.
  * parts() {
    let at = 0;
    for (const t of this.tracks) {
      if (t.at > at) {
        yield this.frame.subarray(at, t.at);
        at = t.at;
      }
      for (let first = 0; first < t.count; first += partLines) {
        yield this.eventBytes(t, first, Math.min(partLines, t.count - first));
      }
    }
    if (at < this.frame.length) {
      yield this.frame.subarray(at);
    }
  }
}

// The longest listing the page saves: Chromium keeps no Blob much longer.
export const longestSaved = 1 << 28;

// The listing's bytes as a Blob, made from the index's parts; a listing
// longer than longestSaved throws, saying so.
export function blobOf(index) {
  const parts = [];
  let size = 0;
  for (const part of index.parts()) {
    parts.push(part);
    size += part.length;
    if (size > longestSaved) {
      throw new RangeError(
          `the listing is more than ${longestSaved} bytes, more than the ` +
          'browser saves: bsqlist writes it');
    }
  }
  return new Blob(parts, {type: 'text/plain'});
}

// Bytes [from, to) of the listing, made from the index's parts up to `to`.
export function bytesOf(index, from, to) {
  const chunks = [];
  let at = 0;
  for (const part of index.parts()) {
    if (at >= to) {
      break;
    }
    const end = at + part.length;
    if (end > from) {
      chunks.push(part.subarray(Math.max(0, from - at), Math.min(part.length, to - at)));
    }
    at = end;
  }
  const bytes = new Uint8Array(chunks.reduce((sum, c) => sum + c.length, 0));
  let put = 0;
  for (const c of chunks) {
    bytes.set(c, put);
    put += c.length;
  }
  return bytes;
}

// The listing's length in bytes, made from its parts.
export function sizeOf(index) {
  let size = 0;
  for (const part of index.parts()) {
    size += part.length;
  }
  return size;
}
