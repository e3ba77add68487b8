// The listing's pane: the listing's lines (listing_view.js), a click on an
// event's line showing its BSEQ and its notes in the roll, and a BSEQ's
// lines brought into view.

import {ListingView} from './listing_view.js';

export function wireListing(page) {
  const {state, $} = page;
  const view = new ListingView({
    scroller: $('listing'),
    height: $('listing-height'),
    lines: $('listing-lines'),
    lineHeight: page.lineHeight,
    onLine: (i) => {
      view.highlight(i);
      const event = state.index.eventAt(i);
      if (!event || !state.opened.bseqs[event.bseq].used) {
        return;
      }
      if (event.bseq !== state.shown) {
        page.chooser.show(event.bseq, false);
      }
      page.roll.selectNotes(event.offset, true);
    },
  });

  return {
    view,
    // Shows the listing of a line index from its top.
    show: (index) => view.show(index),
    // Highlights line i, in the middle of the pane.
    highlight: (i) => view.highlight(i),
    // Scrolls to the top BSEQ n's first line, where the listing lists it.
    reveal: (n) => {
      const line = state.index.firstLineOf(n);
      if (line >= 0) {
        view.toTop(line);
      }
    },
  };
}
