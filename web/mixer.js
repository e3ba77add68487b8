// The mixer's state, without the page: which tracks of a BSEQ sound, by
// their mute and solo switches, and how each sounds, from what the core
// gives of them (bsqview_mixer()): the gain of its volume, the place of its
// pan, and whether it is a drum kit on channel 10.

// Controller 7's value where a track sets none: General MIDI's own.
const defaultVolume = 100;

// The switches of a BSEQ's rows: a track that its BSEQ's settings silence,
// which bsq2mid leaves out by default, starts muted (the core's "muted");
// none is soloed.
export function startMix(rows) {
  return new Map(rows.map((row) => [row.slot, {mute: row.muted, solo: false}]));
}

// Whether the track of `slot` sounds: not muted, and soloed when any is.
export function audible(mix, slot) {
  const own = mix.get(slot);
  if (!own) {
    return true;  // a track the mixer does not hold plays as it is
  }
  const anySolo = [...mix.values()].some((s) => s.solo);
  return anySolo ? own.solo : !own.mute;
}

// The tracks that sound, by slot, in the rows' order.
export function heardSlots(rows, mix) {
  return rows.map((row) => row.slot).filter((slot) => audible(mix, slot));
}

// A word of a command line as a POSIX shell reads it back.
function shellWord(word) {
  return /^[\w.,/+-]+$/.test(word) ? word : `'${word.replaceAll('\'', '\'\\\'\'')}'`;
}

// The bsq2mid command that writes the MIDI file of the tracks `slots` of
// BSEQ n of the file `name` to `output`, with the map `map` when one is
// used: -t's list names CHORDS (of the slot `chordsSlot`) `chords`, the
// others by their slots.
export function tracksCommand({slots, chordsSlot, n, name, output, map}) {
  const list = slots.map((slot) => (slot === chordsSlot ? 'chords' : String(slot))).join(',');
  const mapPart = map ? ` -m ${shellWord(map)}` : '';
  return `bsq2mid${mapPart} -t ${list} -b ${n} -o ${shellWord(output)} ${shellWord(name)}`;
}

// The tracks that do not sound, by slot.
export function silentSlots(mix) {
  return [...mix.keys()].filter((slot) => !audible(mix, slot));
}

// A track's loudness, 0 to 1, from the volume bsq2mid writes as controller
// 7 (General MIDI's 100 where it writes none).
export function trackGain(row) {
  const volume = row.volume_value ?? defaultVolume;
  return volume / 127;
}

// A track's place, -1 hard left to 1 hard right, from the value bsq2mid
// writes as controller 10 (0 left, 64 centre, 127 right); 0 where it
// writes none.
export function trackPan(row) {
  const value = row.pan_value;
  if (value === null || value === undefined) {
    return 0;
  }
  return value <= 64 ? (value - 64) / 64 : (value - 64) / 63;
}

// The General MIDI program a track is played as: "drums", "GM N" with its
// bank where it has one ("GM 49 0/3"); with a map loaded, " (default)"
// after it where the map does not name the program; "-" where the track
// starts with no program.
export function gmText(row, withMap) {
  const gm = row.gm;
  if (!gm) {
    return '-';
  }
  let text = gm.drums ? 'drums' : `GM ${gm.program}`;
  if (!gm.drums && (gm.bank_msb !== 0 || gm.bank_lsb >= 0)) {
    text += gm.bank_lsb >= 0 ? ` ${gm.bank_msb}/${gm.bank_lsb}` : ` ${gm.bank_msb}`;
  }
  return withMap && !gm.mapped ? `${text} (default)` : text;
}

// What the player takes of the mixer, by slot: gain, pan, and whether it
// sounds.
export function playerMix(rows, mix) {
  return new Map(rows.map((row) => [row.slot, {
                            gain: trackGain(row),
                            pan: trackPan(row),
                            audible: audible(mix, row.slot),
                          }]));
}

// The drum sound of a General MIDI drum note on channel 10.
export function drumKind(pitch) {
  if (pitch === 35 || pitch === 36) {
    return 'kick';
  }
  if (pitch >= 37 && pitch <= 40) {
    return 'snare';
  }
  if ([41, 43, 45, 47, 48, 50].includes(pitch)) {
    return 'tom';
  }
  if ([42, 44, 46].includes(pitch)) {
    return 'hat';
  }
  if ([49, 51, 52, 53, 55, 57, 59].includes(pitch)) {
    return 'cymbal';
  }
  return 'click';
}
