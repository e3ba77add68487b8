// The page's keys (keys.js's table) handled over the whole page, wherever
// the focus is but in a text field or the list of keys, and the list of
// them that ? and the header's ? button show.

import {actionOf, keyTable, takesText} from './keys.js';

export function wireKeys(page) {
  const {$} = page;
  const view = page.roll.view;

  const actions = {
    play: () => page.playing.toggle(),
    start: () => page.playing.restart(),
    zoomIn: () => view.zoom(1.5),
    zoomOut: () => view.zoom(1 / 1.5),
    fit: () => view.fit(),
    previous: () => page.chooser.step(-1),
    next: () => page.chooser.step(1),
    search: () => page.search.focus(),
    help: () => $('keys').showModal(),
  };

  document.addEventListener('keydown', (event) => {
    const focused = document.activeElement;
    if ($('keys').open || takesText(focused)) {
      return;
    }
    const action = actionOf(event);
    // Space plays from a focused button too (Enter presses it); Home in
    // the listing is the listing's.
    if (!action || (action === 'start' && focused === $('listing'))) {
      return;
    }
    event.preventDefault();
    actions[action]();
  });

  // The list of keys, from the table the handler reads.
  $('keys-list').replaceChildren(...keyTable.map((k) => {
    const row = document.createElement('tr');
    const key = document.createElement('th');
    const kbd = document.createElement('kbd');
    kbd.textContent = k.shown;
    key.append(kbd);
    const what = document.createElement('td');
    what.textContent = k.what;
    row.append(key, what);
    return row;
  }));
  $('help').addEventListener('click', () => $('keys').showModal());
  $('keys-close').addEventListener('click', () => $('keys').close());
}
