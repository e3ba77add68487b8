// The split between the roll's pane and the listing's: the divider
// (divider.js), each pane kept its least, both laid out again when it moves
// and when the window changes size.

import {Divider} from './divider.js';

// What each pane keeps at least, whatever the window and the divider.
const leastRoll = 250;         // px of the roll
const leastListingLines = 10;  // lines of the listing

export function wireSplit(page) {
  const {$} = page;
  const divider = new Divider({
    divider: $('divider'),
    main: document.querySelector('main'),
    rollPane: $('roll-pane'),
    least: () => ({
      roll: $('roll-pane').offsetHeight - $('roll-scroll').clientHeight + leastRoll,
      listing: $('listing-pane').offsetHeight - $('listing').clientHeight +
          leastListingLines * page.lineHeight,
    }),
    onMove: () => {
      page.roll.view.layout();
      page.listing.view.resized();
    },
  });
  window.addEventListener('resize', () => divider.apply());

  return {
    // Lays the panes out again, after what is above them changed.
    apply: () => divider.apply(),
  };
}
