// The BSEQ chooser over the roll: the list of the ten BSEQs, the used ones
// to choose, and the BSEQ shown, which the roll, the mixer, the player and
// the MIDI file saved follow.

import {rollOf, stepUsed} from './page_state.js';

export function wireBseqChoice(page) {
  const {state, $} = page;

  // The list of the opened file's BSEQs, the unused ones not to choose.
  function fill() {
    const select = $('bseq');
    select.replaceChildren(...state.opened.bseqs.map((b) => {
      const option = document.createElement('option');
      option.value = String(b.number);
      option.textContent = `${b.number} ${b.name}${b.used ? '' : ' (not used)'}`;
      option.disabled = !b.used;
      return option;
    }));
    select.disabled = !state.opened.bseqs.some((b) => b.used);
  }

  // Shows BSEQ n in the roll; with `reveal`, its part of the listing too.
  function show(n, reveal = true) {
    const started = performance.now();
    page.playing.stop();
    state.shown = n;
    const data = n >= 0 ? rollOf(state, n) : null;
    if (n >= 0) {
      $('bseq').value = String(n);
    }
    page.roll.enable(data);
    page.playing.showState();
    page.saving.enableBseq(data);
    page.mixer.fill();
    page.roll.show(data);
    if (reveal && state.index && n >= 0) {
      page.listing.reveal(n);
    }
    state.showTime = performance.now() - started;
  }

  // The BSEQ used before or after the one shown, round the ends.
  function step(by) {
    const n = stepUsed(state, by);
    if (n >= 0) {
      show(n);
    }
  }

  $('bseq').addEventListener('change', (event) => show(Number(event.target.value)));

  return {fill, show, step};
}
