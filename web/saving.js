// The header's Save buttons: the files the command-line tools write for the
// opened file (exports.js), saved as downloads: the shown BSEQ's MIDI file,
// every used BSEQ's in a zip, the JSON document and the listing.

import {save} from './exports.js';

export function wireSaving(page) {
  const {state, $} = page;

  // Saves the file `make` makes, if any; one it cannot make is not saved,
  // and why is shown in the message area.
  const saveIf = (make) => {
    try {
      const file = make();
      state.saveMessage = '';
      if (file) {
        save(document, file);
      }
    } catch (error) {
      state.saveMessage = `${state.opened.name}: not saved: ${error.message}`;
    }
    page.opening.showMessage();
  };

  $('save-midi').addEventListener('click', () => saveIf(() => state.files.midi(state.shown)));
  $('save-all-midi').addEventListener('click', () => saveIf(() => state.files.allMidi()));
  $('save-json').addEventListener('click', () => saveIf(() => state.files.json()));
  $('save-listing').addEventListener('click', () => saveIf(() => state.files.listing()));

  return {
    // The file's buttons: a listed file's JSON and listing, and the zip
    // when a BSEQ is used.
    enable: () => {
      const opened = state.opened;
      const listed = opened.frame.length > 0;
      $('save-json').disabled = !listed;
      $('save-listing').disabled = !listed;
      $('save-all-midi').disabled = opened.midiFiles.length === 0;
    },
    // The MIDI button, for a roll shown or none.
    enableBseq: (data) => {
      $('save-midi').disabled = !data;
    },
  };
}
