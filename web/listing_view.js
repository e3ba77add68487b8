// The listing's pane: the lines in view of a listing of hundreds of
// thousands, one element each, with one line highlighted; a click on a line
// is told by `onLine(i)`.

export class ListingView {
  // `scroller`: the pane that scrolls; `height`: an element as tall as all
  // the lines; `lines`: where the lines in view are put.
  constructor({scroller, height, lines, lineHeight, onLine}) {
    this.scroller = scroller;
    this.height = height;
    this.lines = lines;
    this.lineHeight = lineHeight;
    this.index = null;
    this.hit = -1;
    // The lines in the page and the one highlighted, as last put there: a
    // scroll that finds the same lines in view keeps them, and so keeps
    // what the pointer is on.
    this.rendered = {first: -1, last: -1, hit: -1};
    let frame = 0;
    scroller.addEventListener('scroll', () => {
      if (!frame) {
        frame = requestAnimationFrame(() => {
          frame = 0;
          this.render();
        });
      }
    });
    lines.addEventListener('click', (event) => {
      const row = event.target.closest('div[data-line]');
      if (row) {
        onLine(Number(row.dataset.line));
      }
    });
  }

  // Shows the listing of `index` (a ListingIndex, or null), from its top.
  show(index) {
    this.index = index;
    this.hit = -1;
    this.height.style.height = (index ? index.lineCount : 0) * this.lineHeight + 'px';
    this.scroller.scrollTop = 0;
    this.render(true);
  }

  // How many whole lines the pane shows.
  linesInView() {
    return Math.floor(this.scroller.clientHeight / this.lineHeight);
  }

  // The first and the last line in view, whole or in part.
  inView() {
    const top = this.scroller.scrollTop;
    const count = this.index ? this.index.lineCount : 0;
    return {
      first: Math.min(count, Math.floor(top / this.lineHeight)),
      last: Math.min(count, Math.ceil((top + this.scroller.clientHeight) / this.lineHeight)) - 1,
    };
  }

  render(anew = false) {
    const count = this.index ? this.index.lineCount : 0;
    const first = Math.max(0, Math.floor(this.scroller.scrollTop / this.lineHeight) - 20);
    const last = Math.min(count, first + this.linesInView() + 42);
    const r = this.rendered;
    if (!anew && first === r.first && last === r.last && this.hit === r.hit) {
      return;
    }
    this.rendered = {first, last, hit: this.hit};
    this.lines.style.top = first * this.lineHeight + 'px';
    const rows = [];
    for (let i = first; i < last; i++) {
      const row = document.createElement('div');
      row.textContent = this.index.line(i);
      row.dataset.line = i;
      if (this.index.eventAt(i)) {
        row.className = 'event';
      }
      if (i === this.hit) {
        row.classList.add('hit');
      }
      rows.push(row);
    }
    this.lines.replaceChildren(...rows);
  }

  // Highlights line i and scrolls it to the middle of the pane.
  highlight(i) {
    this.hit = i;
    this.scroller.scrollTop = Math.max(0, i * this.lineHeight - this.scroller.clientHeight / 2);
    this.render();
  }

  // Scrolls line i to the top of the pane, highlighting nothing new.
  toTop(i) {
    this.scroller.scrollTop = Math.max(0, i * this.lineHeight);
    this.render();
  }

  // Re-lays the lines after the pane changed size.
  resized() {
    this.render(true);
  }
}
