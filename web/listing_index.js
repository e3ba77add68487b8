// The listing's line index: the listing's bytes cut into lines, and the
// lines of each track's events, where the core says they stand. A line's
// text has each byte as the character of the same code (U+0000 to U+00FF),
// so that it is bsqlist's output read as Latin-1.

import {lastAtOrBefore} from './sorted.js';

const newline = 10;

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

export class ListingIndex {
  // `bytes`: the listing; `listed`: the core's tracks of it, in its order,
  // [{bseq, track, name, offset, begin, end}], `begin` and `end` the bytes
  // before a track's first event line and after its last (null: to the end).
  constructor(bytes, listed) {
    this.bytes = bytes;
    this.starts = lineStarts(bytes);
    this.lineCount = this.starts.length - 1;
    // Each track with its event lines [first, first + count).
    this.tracks = listed.map((t) => {
      const first = this.lineOfByte(t.begin);
      const after = t.end === null ? this.lineCount : this.lineOfByte(t.end);
      return {...t, first, count: Math.max(0, after - first)};
    });
    this.tracksOf = new Map();
    for (const t of this.tracks) {
      if (!this.tracksOf.has(t.bseq)) {
        this.tracksOf.set(t.bseq, []);
      }
      this.tracksOf.get(t.bseq).push(t);
    }
    this.firstLines = this.tracks.map((t) => t.first);
    this.folded = null;
  }

  // The line that holds byte `at`; a byte at or past the end is past the
  // last line.
  lineOfByte(at) {
    if (at >= this.bytes.length) {
      return this.lineCount;
    }
    return lastAtOrBefore(this.starts, at, this.lineCount);
  }

  // Line i's text, without its newline.
  line(i) {
    const start = this.starts[i];
    const end = this.starts[i + 1] - 1;
    let text = '';
    for (let at = start; at < end; at += 8192) {
      text += String.fromCharCode.apply(null, this.bytes.subarray(at, Math.min(end, at + 8192)));
    }
    return text;
  }

  // Line i's bytes, without its newline.
  lineBytes(i) {
    return this.bytes.subarray(this.starts[i], this.starts[i + 1] - 1);
  }

  // The event whose line is line i: {bseq, track, name, offset}; null for a
  // line of no event.
  eventAt(i) {
    const k = lastAtOrBefore(this.firstLines, i);
    const t = k >= 0 ? this.tracks[k] : null;
    if (!t || i >= t.first + t.count) {
      return null;
    }
    return {bseq: t.bseq, track: t.track, name: t.name, offset: t.offset + 4 * (i - t.first)};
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

  // The next line after line `after` that holds `text`, any case, going on
  // from the first line after the last; -1 when no line holds it.
  find(text, after) {
    if (text === '' || text.includes('\n') || this.lineCount === 0) {
      return -1;
    }
    if (this.folded === null) {
      this.folded = latin1(this.bytes).toLowerCase();
    }
    const wanted = text.toLowerCase();
    const from = after + 1 < this.lineCount ? this.starts[after + 1] : 0;
    // Lower case keeps each Latin-1 character one character, so that an
    // index in the folded text is a byte of the listing.
    let at = this.folded.indexOf(wanted, from);
    if (at < 0) {
      at = this.folded.indexOf(wanted);
    }
    return at < 0 ? -1 : this.lineOfByte(at);
  }
}
