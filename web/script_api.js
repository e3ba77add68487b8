// What the page gives scripts, as window.bsqview: the file opened as the
// tools see it (the listing, the notes, the MIDI files, the zip, the JSON
// document), and the page's parts driven and read back (the BSEQ shown, the
// notes drawn, the player, the mixer, the map, the loop and the times).

import {utf8} from './core.js';
import {bytesOf, sizeOf} from './listing_index.js';
import {listingText, rollOf, shownRoll} from './page_state.js';

export function scriptApi(page) {
  const {state} = page;
  const view = page.roll.view;
  const player = page.playing.player;
  const core = () => state.core;
  return {
    // Opens the bytes (a Uint8Array or an ArrayBuffer) as the file `name`.
    open: (bytes, name) => page.opening.open(bytes, name),
    // The whole listing, as bsqlist writes it: each byte the character of
    // its code, as its output read as Latin-1. Throws for a listing longer
    // than a string holds: listingBlob() has it.
    listing: () => listingText(state),
    // The listing's bytes, bsqlist's, whatever its length: bytes [from, to)
    // of it, all when not told; and how many it has.
    listingBytes: (from = 0, to = Infinity) =>
        (state.index ? bytesOf(state.index, from, to) : new Uint8Array(0)),
    listingSize: () => (state.index ? sizeOf(state.index) : 0),
    // The listing's lines [first, first + count) as the pane shows them, and
    // how many lines it has.
    listingLines: (first, count) => {
      const index = state.index;
      const last = index ? Math.min(index.lineCount, first + count) : 0;
      return Array.from({length: Math.max(0, last - first)}, (_, i) => index.line(first + i));
    },
    lineCount: () => (state.index ? state.index.lineCount : 0),
    // The ten BSEQs: number, name, used.
    bseqs: () => (state.opened ? state.opened.bseqs : []).map((b) => ({...b})),
    // The notes of BSEQ n as bsq2mid places them: track, slot, channel
    // (1..16), pitch, velocity, start and end tick, file offset.
    notes: (n) => {
      const data = rollOf(state, n);
      return data ? data.notes.map(({index, ...note}) => note) : [];
    },
    // BSEQ n's MIDI file, bsq2mid -b N -o -'s bytes: none when not used;
    // with {tracks: [slot, ...]} of those tracks alone (CHORDS by its slot),
    // bsq2mid -t LIST -b N -o -'s.
    midi: (n, {tracks} = {}) =>
        (core() && state.opened ? core().midi(n, tracks) : new Uint8Array(0)),
    // What Save what I hear saves of the shown BSEQ: the slots that sound
    // now, the file's name and the bsq2mid command that writes its bytes.
    heard: () => page.mixer.heard(),
    // Every used BSEQ's file, STEM-N.mid, in one zip; null when none is used.
    zip: () => {
      const file = state.files && state.files.allMidi();
      return file ? file.bytes : null;
    },
    // The document that bsq2json writes for the file.
    json: () => (core() && state.opened ? utf8(core().json()) : ''),
    // Shows BSEQ n in the roll, and its part of the listing.
    show: (n) => page.chooser.show(n),
    // Where note i of the shown BSEQ is drawn, in the window's pixels, after
    // scrolling the roll to it; null when there is no such note.
    noteBox: (i) => page.roll.noteBox(i),
    // The player: playing or not, the cursor's tick, notes started, and how
    // many of them by slot.
    playback: () => ({
      playing: player.playing,
      tick: player.tick,
      scheduled: player.scheduled,
      bySlot: Object.fromEntries(player.scheduledBySlot),
    }),
    // The shown BSEQ's mixer rows (src/page_api/bsqview.h, bsqview_mixer()), each
    // with its switches and whether it sounds.
    mixer: () => page.mixer.rows(),
    // Mutes or solos the shown BSEQ's track of `slot`, or lets it go; false
    // when there is no such track.
    mute: (slot, on = true) => page.mixer.setSwitch(slot, 'mute', on),
    solo: (slot, on = true) => page.mixer.setSwitch(slot, 'solo', on),
    // Reads `text` as the program map `name` ("MAP" when not given), as
    // bsq2mid -m NAME does; '' goes back to the default rule. Yields the lines
    // bsq2mid tells for it: none when it is in use.
    map: (text, name = 'MAP') => page.mixer.loadMap(text, name),
    // The loop dragged on the ruler: {from, to} in ticks, to not in it; null
    // for none.
    loop: () => (view.loop ? {...view.loop} : null),
    // The roll as last drawn: pixels per tick, the ticks in view, the notes
    // drawn, and the lanes' labels (x in the canvas, the text drawn, the
    // whole text).
    view: () => {
      const lanes = {};
      for (const [lane, fitted] of Object.entries(view.lanesShown || {})) {
        lanes[lane] = fitted.map((f) => ({x: f.x, text: f.text, whole: f.label.text}));
      }
      return {
        scale: view.scale,
        ...view.ticksInView(),
        keyboard: view.keys,
        bars: shownRoll(state) ? [...shownRoll(state).bars] : [],
        drawn: view.drawn.notes,
        faint: view.drawn.dimmed,
        dimmed: [...view.dimmed],
        lanes,
        keyNames: view.keyNames || [],
      };
    },
    // Milliseconds the last open took: to the listing shown, then to the
    // first roll drawn, in all; and the last BSEQ shown.
    timings: () => (state.timings ? {...state.timings, show: state.showTime} : null),
  };
}
