// The header's file opening: the Open button and its file input, a file
// dropped on the page, and what the page shows of a file opened: its name,
// its message (with a bad map's), and, through the other parts, its
// listing, its BSEQs and what can be saved of it. The times an open takes
// are kept for scripts.

import {zipSync} from 'fflate';

import {takeFile} from './page_state.js';

// The page has painted what was put in it: a frame has gone by (or, where
// frames do not come, as in a hidden tab, a tenth of a second).
function painted() {
  return new Promise((resolve) => {
    requestAnimationFrame(() => setTimeout(resolve, 0));
    setTimeout(resolve, 100);
  });
}

export function wireOpening(page) {
  const {state, $} = page;

  // Opens the bytes as the file `name`; `started` is when the user chose it.
  async function open(bytes, name, started = performance.now()) {
    await page.coreReady;
    page.playing.stop();
    const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    const opened = state.core.open(data, String(name));
    if (!opened) {
      return showFailure(`${name}: Cannot allocate memory`);
    }
    takeFile(state, opened, zipSync);
    present();
    await painted();
    const listed = performance.now();
    const first = opened.bseqs.find((b) => b.used);
    page.chooser.show(first ? first.number : -1, false);
    await painted();
    const drawn = performance.now();
    state.timings = {listing: listed - started, roll: drawn - listed, total: drawn - started};
    document.body.dataset.state = 'ready';
    return {status: opened.status, message: opened.message};
  }

  // Shows the name, the message, the listing and the list of BSEQs.
  function present() {
    const opened = state.opened;
    $('file-name').textContent = opened.name;
    $('file-name').title = opened.name;
    showMessage();
    page.split.apply();
    page.listing.show(state.index);
    page.hex.show();
    page.search.reset();
    page.chooser.fill();
    page.saving.enable();
  }

  // A failure of the page itself, shown in place of a file as the tools show
  // theirs: the message alone, no listing, no BSEQ.
  function showFailure(text) {
    const none = {
      name: '',
      status: 1,
      message: text,
      listing: new Uint8Array(0),
      listed: [],
      bseqs: [],
      midiFiles: [],
      stem: '',
    };
    takeFile(state, none, zipSync);
    present();
    page.chooser.show(-1, false);
    document.body.dataset.state = 'ready';
    return {status: 1, message: text};
  }

  // The message area: the file's message, then the last bad map's and names file's.
  function showMessage() {
    const text = [
      state.opened ? state.opened.message : '', state.mapMessage, state.namesMessage
    ].filter(Boolean).join('\n');
    $('message').hidden = text === '';
    $('message').textContent = text;
    page.split.apply();
  }

  async function openFile(file) {
    if (file) {
      const started = performance.now();
      document.body.dataset.state = 'opening';
      try {
        await open(await file.arrayBuffer(), file.name, started);
      } catch (error) {
        showFailure(`${file.name}: ${error.message || error}`);
      }
      // The focus goes to the roll, where Space plays it and the arrow keys
      // scroll it, rather than staying on the button that chose the file.
      if (state.shown >= 0) {
        $('roll-scroll').focus();
      }
    }
  }

  $('open').addEventListener('click', () => $('file').click());
  $('file').addEventListener('change', (event) => {
    void openFile(event.target.files[0]);
    event.target.value = '';
  });
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) {
      document.body.classList.remove('dragging');
    }
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    void openFile(event.dataTransfer.files[0]);
  });

  return {open, showMessage};
}
