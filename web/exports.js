// What the page hands out: the files that the command-line tools write for
// the opened file, each made by the core (so byte for byte theirs), with
// the name the tool gives it, and saved as a download.
//   MIDI      BSEQ n: bsq2mid -b N -o - FILE, as STEM-N.mid
//   Heard     BSEQ n's tracks that sound now: bsq2mid -t LIST -b N -o -
//             FILE, as STEM-N-heard.mid
//   All MIDI  every used BSEQ's STEM-N.mid, as bsq2mid -d names them, in
//             STEM-midi.zip
//   JSON      bsq2json FILE, as STEM.json
//   Listing   bsqlist FILE, as STEM.txt

import {blobOf} from './listing_index.js';

// The zip's members are dated 1980-01-01, the first date a zip can hold,
// so that the same file gives the same zip.
const zipDate = new Date(1980, 0, 1);

// The files of an opened file (core.open()): `core` makes their bytes,
// `zipSync` (fflate's) packs the zip, and `index`, the listing's line index,
// gives the listing's parts.
export function takeOut(core, opened, zipSync, index) {
  const stem = opened.stem;
  const midiFile = (n) => opened.midiFiles.find((f) => f.bseq === n);
  return {
    // BSEQ n's file, or null when n is not used.
    midi(n) {
      const file = midiFile(n);
      return file ? {name: file.name, type: 'audio/midi', bytes: core.midi(n)} : null;
    },
    // BSEQ n's file of the tracks of the slots `tracks`, or null when n is
    // not used.
    heard(n, tracks) {
      return midiFile(n) ?
          {name: `${stem}-${n}-heard.mid`, type: 'audio/midi', bytes: core.midi(n, tracks)} :
          null;
    },
    // Every used BSEQ's file in one zip; null when none is used.
    allMidi() {
      if (!opened.midiFiles.length) {
        return null;
      }
      const members = {};
      for (const f of opened.midiFiles) {
        members[f.name] = [core.midi(f.bseq), {mtime: zipDate}];
      }
      return {name: `${stem}-midi.zip`, type: 'application/zip', bytes: zipSync(members)};
    },
    json() {
      return {name: `${stem}.json`, type: 'application/json', bytes: core.json()};
    },
    listing() {
      return {name: `${stem}.txt`, type: 'text/plain', bytes: blobOf(index)};
    },
  };
}

// Saves a file as a download of the page `document`.
export function save(document, file) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([file.bytes], {type: file.type}));
  link.download = file.name;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}
