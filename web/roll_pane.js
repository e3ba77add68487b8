// The roll's pane: the roll (roll_view.js) with its legend of tracks and
// the selected event's notes told above it, a note clicked highlighting its
// event's line, the ruler playing from a bar or round a loop, and the zoom
// buttons and the CHORDS track's box.

import {channelText, channelTitle, shownRoll, trackChannels} from './page_state.js';
import {RollView} from './roll_view.js';

const emptyText =
    'Open a BSQ file, or drop one on the page. It is read here and never leaves this machine.';

export function wireRoll(page) {
  const {state, $} = page;

  const lineOfNote = (note) => state.index ? state.index.lineOfEvent(state.shown, note.offset) : -1;

  const view = new RollView({
    scroller: $('roll-scroll'),
    width: $('roll-width'),
    canvas: $('roll'),
    tooltip: $('tooltip'),
    pane: $('roll-pane'),
    describe: (note) => {
      const i = lineOfNote(note);
      return i < 0 ? '' : `${note.track}: ${state.index.line(i)}`;
    },
    onNote: (note) => {
      selectNotes(note.offset, false);
      const i = lineOfNote(note);
      if (i >= 0) {
        page.listing.highlight(i);
      }
    },
    // The ruler: a click plays from the start of the bar clicked, with no
    // loop; a drag plays the bars dragged over, round and round.
    onBar: (tick) => {
      view.loop = null;
      page.playing.start(tick);
    },
    onLoop: (loop) => page.playing.start(loop.from),
  });

  // Highlights the notes of the event at `offset`; with `reveal`, scrolls
  // the roll to the first of them.
  function selectNotes(offset, reveal) {
    const data = shownRoll(state);
    view.selected = offset;
    const notes = data ? data.notes.filter((n) => n.offset === offset) : [];
    const hex = offset.toString(16).toUpperCase().padStart(4, '0');
    $('selection').textContent = notes.length ?
        `${hex}: ${notes[0].track}, ${notes.map((n) => n.pitch).join(' ')}, ticks ${
            notes[0].start}\u2013${notes[0].end}` :
        `${hex}: no note`;
    if (reveal && notes.length) {
      view.reveal(notes[0].start);
    }
    view.draw();
  }

  // Shows a roll (prepareRoll()), its tracks in the legend, nothing
  // selected; with none, what the page wants.
  function show(data) {
    $('legend').replaceChildren(...(data ? data.tracks : []).map((t) => {
      const item = document.createElement('span');
      item.style.setProperty('--swatch', t.colour);
      const channels = trackChannels(state, state.shown, t.slot);
      item.textContent = `${t.name} (ch ${channelText(channels)})`;
      item.title = channelTitle(channels);
      return item;
    }));
    $('selection').textContent = '';
    const opened = state.opened;
    view.show(data, !opened || opened.listing.length === 0 ? emptyText : 'No BSEQ is used.');
  }

  // Where note i of the shown BSEQ is drawn, in the window's pixels, after
  // scrolling the roll to it; null when there is no such note.
  function noteBox(i) {
    const data = shownRoll(state);
    if (!data || !(i >= 0 && i < data.count)) {
      return null;
    }
    $('roll-scroll').scrollLeft = Math.max(0, data.starts[i] * view.scale - view.notesWidth / 3);
    view.draw();
    const r = view.rectOf(i, view.rows());
    const box = $('roll').getBoundingClientRect();
    return {x: box.left + r.x, y: box.top + r.y, width: r.w, height: r.h};
  }

  $('zoom-in').addEventListener('click', () => view.zoom(1.5, view.notesWidth / 2));
  $('zoom-out').addEventListener('click', () => view.zoom(1 / 1.5, view.notesWidth / 2));
  $('zoom-fit').addEventListener('click', () => view.fit());
  // Space plays wherever the focus is, so Enter turns the box on and off.
  $('chords').addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      event.target.click();
    }
  });
  $('chords').addEventListener('change', (event) => {
    view.withChords = event.target.checked;
    view.draw();
  });

  return {
    view,
    selectNotes,
    show,
    noteBox,
    // The page with no file: what to do.
    showEmpty: () => view.show(null, emptyText),
    // The zoom buttons, for a roll shown or none.
    enable: (data) => {
      for (const id of ['zoom-in', 'zoom-out', 'zoom-fit']) {
        $(id).disabled = !data;
      }
    },
    // Scrolled back to the BSEQ's start.
    toStart: () => {
      $('roll-scroll').scrollLeft = 0;
    },
  };
}
