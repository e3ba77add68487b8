// Play and Stop: the player (player.js) playing the shown BSEQ's notes that
// the roll shows, from the start, a bar or the loop's start, with the
// roll's cursor following it.

import {shownRoll} from './page_state.js';
import {Player} from './player.js';

export function wirePlayControls(page) {
  const {state, $} = page;

  const player = new Player({
    makeAudio: () => new AudioContext(),
    onTick: (tick) => page.roll.view.follow(tick),
    onStop: () => {
      page.roll.view.cursor = -1;
      page.roll.view.drawSoon();
      showState();
    },
  });

  // Play for a roll not playing, Stop while it plays.
  function showState() {
    $('play').disabled = player.playing || !shownRoll(state);
    $('stop').disabled = !player.playing;
  }

  // Plays the shown BSEQ from `from`, round the roll's loop when it has one.
  function start(from = 0) {
    const data = shownRoll(state);
    if (!data) {
      return;
    }
    const view = page.roll.view;
    page.mixer.apply();
    player.play(data, data.notes.filter((n) => view.shown(n)), from, view.loop);
    showState();
  }

  // Play: from the loop's start when there is one, else from the start.
  const fromStart = () => start(page.roll.view.loop ? page.roll.view.loop.from : 0);

  $('play').addEventListener('click', fromStart);
  $('stop').addEventListener('click', () => player.stop());

  return {
    player,
    start,
    showState,
    stop: () => player.stop(),
    // Space: play, or stop what plays.
    toggle: () => (player.playing ? player.stop() : fromStart()),
    // Home: while playing, play again from the start; else scroll to it.
    restart: () => {
      if (player.playing) {
        start(0);
      } else {
        page.roll.toStart();
      }
    },
  };
}
