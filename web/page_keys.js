// The page's keys (keys.js's table) handled over the whole page, where no
// text field or dialog takes them, and the list of them that ? and the
// header's ? button show.

import {actionOf, keyTable, ownsSpace, takesText} from './keys.js';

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
    if (!action || (action === 'play' && ownsSpace(focused)) ||
        (action === 'start' && focused === $('listing'))) {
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
