// The divider between the roll and the listing: dragged, or moved with the
// arrow keys, it sets the roll pane's height, within what leaves the roll
// and the listing each their least.

import {firstRollHeight, rollHeight} from './panes.js';

const step = 16;  // px an arrow key moves it; Page Up and Page Down, 5 times that

export class Divider {
  // `least()` gives {roll, listing}: the least heights of the panes, in
  // pixels; `onMove()` is told after the split changed.
  constructor({divider, main, rollPane, least, onMove}) {
    this.divider = divider;
    this.main = main;
    this.rollPane = rollPane;
    this.least = least;
    this.onMove = onMove;
    this.wanted = null;  // the roll pane's height asked for; null until the first layout
    divider.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      divider.setPointerCapture(event.pointerId);
      const from = event.clientY;
      const height = this.rollPane.offsetHeight;
      const move = (e) => this.set(height + e.clientY - from);
      const up = () => {
        divider.removeEventListener('pointermove', move);
        divider.removeEventListener('pointerup', up);
        divider.removeEventListener('pointercancel', up);
      };
      divider.addEventListener('pointermove', move);
      divider.addEventListener('pointerup', up);
      divider.addEventListener('pointercancel', up);
    });
    divider.addEventListener('keydown', (event) => {
      const by =
          {ArrowUp: -step, ArrowDown: step, PageUp: -5 * step, PageDown: 5 * step}[event.key];
      if (by !== undefined) {
        event.preventDefault();
        this.set(this.rollPane.offsetHeight + by);
      }
    });
  }

  available() {
    return this.main.clientHeight - this.divider.offsetHeight;
  }

  // Sets the roll pane's height as near `wanted` as the least heights let it.
  set(wanted) {
    this.wanted = wanted;
    this.apply();
  }

  // Lays the panes out again: at the first call, or after the window
  // changed size.
  apply() {
    const least = this.least();
    const available = this.available();
    const height = this.wanted === null ?
        firstRollHeight(available, least.roll, least.listing) :
        rollHeight(this.wanted, available, least.roll, least.listing);
    this.rollPane.style.height = height + 'px';
    const share = Math.round((100 * height) / Math.max(1, available));
    this.divider.setAttribute('aria-valuenow', String(share));
    this.onMove();
  }
}
