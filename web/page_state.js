// The page's state: the core, the file it opened and what is made of it as
// it is shown, in one object that each of the page's parts is handed. The
// rolls and the mixers' rows are made from the core when first asked for,
// and made anew when a program map changes the channels and programs.

import {takeOut} from './exports.js';
import {latin1, ListingIndex} from './listing_index.js';
import {startMix} from './mixer.js';
import {prepareRoll} from './roll_layout.js';

// The state of a page with no file opened; `core` is set once it is ready.
export function makeState() {
  return {
    core: null,         // the core's wrapper (core.js), once it is ready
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
}

// Makes `state` hold an opened file (core.open()), nothing shown yet; its
// files' zip packed by `zipSync` (fflate's).
export function takeFile(state, opened, zipSync) {
  state.opened = opened;
  state.index = new ListingIndex(opened.listing, opened.listed);
  state.rolls = new Map();
  state.shown = -1;
  state.text = null;
  state.files = takeOut(state.core, opened, zipSync);
  state.mixers = new Map();
  state.mixes = new Map();
  state.mapMessage = '';
}

// Forgets the rolls and the mixers' rows made, for a map that places the
// channels and the programs anew; the switches stay.
export function forgetPlacing(state) {
  state.rolls = new Map();
  state.mixers = new Map();
}

// The roll of BSEQ n, made from the core's data once; null when not used.
export function rollOf(state, n) {
  if (!state.rolls.has(n)) {
    const core = state.core;
    const data = core && n >= 0 ? core.roll(n) : null;
    state.rolls.set(n, data ? prepareRoll(data, core.division, core.chordsSlot) : null);
  }
  return state.rolls.get(n);
}

// The roll of the BSEQ shown; null for none.
export function shownRoll(state) {
  return state.shown >= 0 ? rollOf(state, state.shown) : null;
}

// BSEQ n's mixer rows, from the core once; null when it is not used.
export function mixerRowsOf(state, n) {
  if (!state.mixers.has(n)) {
    state.mixers.set(n, state.core && n >= 0 ? state.core.mixer(n) : null);
  }
  return state.mixers.get(n);
}

// The rows of the BSEQ shown; null for none.
export function shownMixerRows(state) {
  return state.shown >= 0 ? mixerRowsOf(state, state.shown) : null;
}

// BSEQ n's switches, set from its records when first asked.
export function mixOf(state, n) {
  if (!state.mixes.has(n)) {
    state.mixes.set(n, startMix(mixerRowsOf(state, n) || []));
  }
  return state.mixes.get(n);
}

// The switches of the BSEQ shown; none when it has no rows.
export function shownMix(state) {
  return shownMixerRows(state) ? mixOf(state, state.shown) : new Map();
}

// The channels that the track of `slot` in BSEQ n plays on, the one it
// starts on first: its mixer row's "channel" (where bsq2mid's chunk of it
// starts), then any other that its notes go on in the roll (10 while a
// PROGRAM event has it play a drum kit, its own after one that leaves the
// kit). The legend and the mixer both show this; [] for no such track.
export function trackChannels(state, n, slot) {
  const rows = mixerRowsOf(state, n) || [];
  const row = rows.find((r) => r.slot === slot);
  const roll = rollOf(state, n);
  const track = roll ? roll.trackOfSlot.get(slot) : null;
  const channels = row ? [row.channel] : [];
  for (const channel of track ? track.noteChannels : []) {
    if (!channels.includes(channel)) {
      channels.push(channel);
    }
  }
  return channels;
}

// Channels as the legend and the mixer write them: "6", or "6→10" for a
// track that starts on 6 and moves to 10.
export function channelText(channels) {
  return channels.join('\u2192');
}

// What the channels mean, for a track that moves: '' for one that does not.
export function channelTitle(channels) {
  return channels.length > 1 ? `Starts on channel ${channels[0]}; PROGRAM events move it to ${
                                   channels.slice(1).join(', ')}` :
                               '';
}

// The listing as a string, made once: each byte the character of its code.
export function listingText(state) {
  if (state.text === null) {
    state.text = state.opened ? latin1(state.opened.listing) : '';
  }
  return state.text;
}

// The used BSEQ `by` places after the one shown (before it for a negative
// `by`), round the ends; -1 when none is used.
export function stepUsed(state, by) {
  const used = state.opened ? state.opened.bseqs.filter((b) => b.used).map((b) => b.number) : [];
  if (!used.length) {
    return -1;
  }
  const at = used.indexOf(state.shown);
  return used[(at + by + used.length) % used.length];
}
