// The hex view beside the listing: the file's bytes sixteen a row after
// their offsets, each byte tinted by what owns it (the core's classes), only
// the rows in view drawn. Hovering a byte names its owner, its value and its
// text; a click selects the owner's bytes and goes to its listing line (an
// event's, a field's, a directory row's); a click on an event's listing
// line selects its bytes. With the focus on it, the arrow keys, Page
// Up/Down, Home and End move the selected byte and Enter goes to its line.

const hex = (n, width) => n.toString(16).toUpperCase().padStart(width, '0');

// An owner (core.owner()) in words: where it lies, what it is, its value.
export function ownerText(o) {
  if (!o) {
    return '';
  }
  const where = [
    o.bseq === undefined ? '' : `BSEQ ${o.bseq}`, o.track === undefined ? '' : `track ${o.track}`,
    o.record ? o.record + (o.index === undefined ? '' : ` ${o.index}`) : ''
  ].filter(Boolean);
  const what = o.region === 'event' ? `event ${o.event}: ${o.kind}` :
      o.region === 'after' ? 'after the events' :
      o.not_interpreted    ? 'not interpreted' :
                             o.field || 'word';
  const value = o.value === undefined ? '' : ` = ${o.value}${o.text ? ` (${o.text})` : ''}`;
  return `${hex(o.offset, 6)} ${o.region}${where.length ? ' ' + where.join(' ') : ''}: ${what}` +
      `${o.named ? ' (named)' : ''}${value}`;
}

// The listing's line that lists what `o` (core.owner()) owns, in `index`
// (a ListingIndex): an event's line; a field's line in its BSEQ's block, in
// its record's lines, found by its label; the BSEQ's row of the directory;
// the title for the header; -1 for none.
export function lineOfOwner(index, o) {
  const count = index ? index.lineCount : 0;
  const find = (from, test, before = count) => {
    for (let i = Math.max(0, from); i < Math.min(count, before); i++) {
      if (test(index.line(i))) {
        return i;
      }
    }
    return -1;
  };
  if (!o || o.region === 'after') {
    return -1;
  }
  if (o.region === 'event') {
    return index.lineOfEvent(o.bseq, o.offset);
  }
  if (o.region === 'header') {
    return find(0, (l) => l !== '');
  }
  const heading = `BSEQ${o.bseq} `;
  if (o.region === 'directory') {
    const row = /^BSEQ\d( +([0-9A-F]{4}|-)){17} *$/;
    return find(0, (l) => l.startsWith(heading) && row.test(l));
  }
  const block = find(0, (l) => l.startsWith(heading));
  const record = !o.record ?
      block :
      o.index === undefined ?
      find(block, (l) => l.startsWith(o.record.toUpperCase()), block + 60) :
      find(block, (l) => l === `TRACK ${o.index + 1} CONTROL DATA`, block + 60);
  const at =
      o.label && o.label.length > 1 ? find(record, (l) => l.includes(o.label), record + 12) : -1;
  return at >= 0 ? at : record;
}

export function wireHex(page) {
  const {state, $} = page;
  const scroller = $('hex');
  const rows = $('hex-rows');
  const told = $('hex-owner');
  const line = page.lineHeight;
  let selected = {from: -1, size: 0};
  let drawn = '';
  const size = () => (state.opened && state.opened.bytes ? state.opened.bytes.length : 0);

  function render(anew = false) {
    const count = Math.ceil(size() / 16);
    const first = Math.max(0, Math.floor(scroller.scrollTop / line) - 4);
    const last = Math.min(count, first + Math.ceil(scroller.clientHeight / line) + 8);
    const key = `${first} ${last} ${selected.from} ${selected.size}`;
    if (!anew && key === drawn) {
      return;
    }
    drawn = key;
    rows.style.top = first * line + 'px';
    const classes = last > first ? state.core.ownerClasses(first * 16, (last - first) * 16) : [];
    const bytes = state.opened ? state.opened.bytes : [];
    const made = [];
    for (let r = first; r < last; r++) {
      const row = document.createElement('div');
      row.textContent = hex(r * 16, 6);
      for (let at = r * 16; at < Math.min(r * 16 + 16, bytes.length); at++) {
        const b = document.createElement('span');
        b.textContent = hex(bytes[at], 2);
        b.className = `o${classes[at - first * 16]}` +
            (at >= selected.from && at < selected.from + selected.size ? ' sel' : '');
        b.dataset.at = at;
        row.append(b);
      }
      made.push(row);
    }
    rows.replaceChildren(...made);
  }

  // Selects `count` bytes from `from`, scrolled into view, its owner told.
  function select(from, count = 1) {
    selected = {from, size: count};
    const row = Math.floor(from / 16) * line;
    if (row < scroller.scrollTop || row + line > scroller.scrollTop + scroller.clientHeight) {
      scroller.scrollTop = Math.max(0, row - scroller.clientHeight / 2);
    }
    told.textContent = ownerText(state.core.owner(from));
    render();
  }

  // Selects the owner of byte `at` and shows its line of the listing.
  function go(at) {
    const o = state.core.owner(at);
    if (!o) {
      return;
    }
    select(o.offset, o.size || 1);
    selected.at = at;
    const i = lineOfOwner(state.index, o);
    if (i >= 0) {
      page.listing.highlight(i);
    }
  }

  new ResizeObserver(() => render(true)).observe(scroller);
  let frame = 0;
  scroller.addEventListener('scroll', () => {
    frame = frame || requestAnimationFrame(() => {
              frame = 0;
              render();
            });
  });
  rows.addEventListener('mouseover', (event) => {
    const at = event.target.dataset.at;
    if (at !== undefined) {
      event.target.title = told.textContent = ownerText(state.core.owner(Number(at)));
    }
  });
  rows.addEventListener('click', (event) => {
    if (event.target.dataset.at !== undefined) {
      go(Number(event.target.dataset.at));
    }
  });
  $('listing-lines').addEventListener('click', (event) => {
    const row = event.target.closest('div[data-line]');
    const e = row && state.index.eventAt(Number(row.dataset.line));
    if (e) {
      select(e.offset, 4);
    }
  });
  const steps = {ArrowLeft: -1, ArrowRight: 1, ArrowUp: -16, ArrowDown: 16};
  scroller.addEventListener('keydown', (event) => {
    const n = size();
    const page16 = 16 * Math.max(1, Math.floor(scroller.clientHeight / line) - 1);
    const by = steps[event.key] ?? {PageUp: -page16, PageDown: page16}[event.key];
    const at = selected.at ?? Math.max(0, selected.from);
    if (!n || event.ctrlKey || event.altKey || event.metaKey) {
      return;
    }
    if (event.key === 'Enter') {
      go(at);
    } else if (by !== undefined || event.key === 'Home' || event.key === 'End') {
      const to = event.key === 'Home' ? 0 : event.key === 'End' ? n - 1 : at + by;
      select(Math.min(n - 1, Math.max(0, to)));
      selected.at = selected.from;
    } else {
      return;
    }
    event.preventDefault();
    event.stopPropagation();
  });

  return {
    // Shows the opened file's bytes from the top, nothing selected.
    show: () => {
      selected = {from: -1, size: 0};
      told.textContent = '';
      $('hex-height').style.height = Math.ceil(size() / 16) * line + 'px';
      scroller.scrollTop = 0;
      render(true);
    },
    resized: () => render(true),
    select,
    go,
    // The bytes selected: {from, size}; from -1 for none.
    selected: () => ({from: selected.from, size: selected.size}),
  };
}
