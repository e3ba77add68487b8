// bsqview.html in Debian's Chromium, opened from disk as a user opens it.
// The references are the native programs: bsqlist's listing, and bsq2mid's
// files read back by midicsv.
//
//   node --test bsqview_test.js   with BSQVIEW_PAGE, BSQVIEW_NATIVE (the folder
//   of the native bsqlist, bsq2mid and make_bench_files) and BSQVIEW_SOURCE set
'use strict';

const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {execFileSync, spawnSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {pathToFileURL} = require('node:url');
const puppeteer = require('puppeteer-core');

const page_path = path.resolve(process.env.BSQVIEW_PAGE);
const native = path.resolve(process.env.BSQVIEW_NATIVE);
const source = path.resolve(process.env.BSQVIEW_SOURCE);
const chromium = process.env.BSQVIEW_CHROMIUM || '/usr/bin/chromium';
const page_url = pathToFileURL(page_path).href;

let browser;
let page;
let scratch;
const requests = [];
const page_errors = [];

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'bsqview-'));
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--window-size=1280,900'],
    defaultViewport: {width: 1280, height: 900},
  });
  page = await browser.newPage();
  page.on('request', (request) => requests.push(request.url()));
  page.on('pageerror', (error) => page_errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') {
      page_errors.push(message.text());
    }
  });
  await page.goto(page_url);
  await page.waitForFunction(() => document.body.dataset.core === 'ready');
});

after(async () => {
  await browser?.close();
  fs.rmSync(scratch, {recursive: true, force: true});
});

// Chooses the file through the page's file input, as a user does, and waits
// until the page has shown it; yields the milliseconds that took.
async function choose(file) {
  await page.evaluate(() => {
    document.body.dataset.state = 'choosing';
  });
  const input = await page.$('#file');
  const started = Date.now();
  await input.uploadFile(file);
  await page.waitForFunction(() => document.body.dataset.state === 'ready', {timeout: 30000});
  return Date.now() - started;
}

// bsqlist's output for the file, run where the file is so that the title
// names it as the page does, by its name alone.
function bsqlist(file) {
  const run = spawnSync(path.join(native, 'bsqlist'), [path.basename(file)], {
    cwd: path.dirname(file),
    encoding: 'latin1',
    maxBuffer: 1 << 26,
  });
  return {out: run.stdout, err: run.stderr, status: run.status};
}

// The notes of bsq2mid's file for BSEQ n, as midicsv reads them: each
// note-on paired with the first note-off of its channel and key after it.
function midicsv_notes(file, n) {
  const mid = path.join(scratch, `bseq-${n}.mid`);
  execFileSync(path.join(native, 'bsq2mid'), ['-f', '-b', String(n), '-o', mid, file]);
  const csv = execFileSync('midicsv', [mid], {encoding: 'latin1', maxBuffer: 1 << 26});
  const open = new Map();
  const notes = [];
  for (const line of csv.split('\n')) {
    const f = line.split(',').map((s) => s.trim());
    if (f[2] !== 'Note_on_c' && f[2] !== 'Note_off_c') {
      continue;
    }
    const [tick, channel, key, velocity] = [f[1], f[3], f[4], f[5]].map(Number);
    const k = `${channel} ${key}`;
    if (f[2] === 'Note_on_c' && velocity > 0) {
      const note = {channel: channel + 1, pitch: key, velocity, start: tick, end: -1};
      notes.push(note);
      if (!open.has(k)) {
        open.set(k, []);
      }
      open.get(k).push(note);
    } else {
      const waiting = open.get(k);
      assert.ok(waiting && waiting.length, `a note-off without a note-on: ${line}`);
      waiting.shift().end = tick;
    }
  }
  return notes;
}

// An event's offset as its listing line begins with it ("%04lX").
const offset_hex = (offset) => offset.toString(16).toUpperCase().padStart(4, '0');

const note_key = (n) => `${n.channel} ${n.pitch} ${n.velocity} ${n.start} ${n.end}`;

test('the example chosen through the file input is listed as bsqlist lists it', async () => {
  await choose(path.join(source, 'examples/demo.bsq'));
  const listing = await page.evaluate(() => bsqview.listing());
  const expected = fs.readFileSync(path.join(source, 'examples/demo.txt'), 'latin1').split('\n');
  const got = listing.split('\n');
  console.log(
      `example: in the page ${JSON.stringify(await page.evaluate(() => bsqview.timings()))}`);
  assert.equal(got[1], 'KORG BACKINGSEQUENCE file demo.bsq');
  assert.equal(expected[1], 'KORG BACKINGSEQUENCE file examples/demo.bsq');
  assert.deepEqual(got.slice(2), expected.slice(2));
  assert.equal(got[0], expected[0]);
  // The panel shows those lines.
  const shown = await page.$$eval(
      '#listing-lines div', (rows) => rows.slice(0, 12).map((r) => r.textContent));
  assert.deepEqual(shown, got.slice(0, 12));
  assert.equal(await page.$eval('#message', (m) => m.hidden), true);
});

test('every used BSEQ: the roll\'s notes are the notes of bsq2mid\'s file', async () => {
  const demo = path.join(source, 'examples/demo.bsq');
  const bseqs = await page.evaluate(() => bsqview.bseqs());
  assert.equal(bseqs.length, 10);
  const used = bseqs.filter((b) => b.used).map((b) => b.number);
  assert.ok(used.length > 1);
  for (const b of bseqs) {
    // bsq2mid converts a BSEQ exactly when the page calls it used.
    const run = spawnSync(path.join(native, 'bsq2mid'), ['-b', String(b.number), '-o', '-', demo]);
    assert.equal(run.status === 0, b.used, `BSEQ ${b.number}`);
  }
  let with_notes = 0;
  for (const n of used) {
    const roll = await page.evaluate((k) => bsqview.notes(k), n);
    const expected = midicsv_notes(demo, n);
    with_notes += expected.length > 0 ? 1 : 0;
    assert.deepEqual(roll.map(note_key).sort(), expected.map(note_key).sort(), `BSEQ ${n}`);
    // Each note names the listing line of its event.
    const listing = await page.evaluate(() => bsqview.listing());
    for (const note of roll) {
      const hex = offset_hex(note.offset);
      assert.ok(listing.includes(`\n${hex}:`), `BSEQ ${n}: no line ${hex}`);
    }
  }
  assert.ok(with_notes > 1, `${with_notes} BSEQs with notes`);
});

test('the roll is drawn: notes in their tracks\' colours, bars, chord names', async () => {
  await page.evaluate(() => bsqview.show(0));
  const coloured = await page.$eval('#roll', (canvas) => {
    const {data} = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    let count = 0;
    for (let i = 0; i < data.length; i += 4) {
      const [r, g, b, a] = [data[i], data[i + 1], data[i + 2], data[i + 3]];
      if (a > 0 && Math.max(r, g, b) - Math.min(r, g, b) > 60) {
        count++;
      }
    }
    return count;
  });
  assert.ok(coloured > 500, `${coloured} coloured pixels`);
  const legend = await page.$$eval('#legend span', (items) => items.map((i) => i.textContent));
  assert.ok(legend.includes('KBD TRACK (ch 1)'), legend.join(', '));
});

test('a note and its event line: hover shows it, a click on one highlights the other', async () => {
  const notes = await page.evaluate(() => bsqview.notes(0));
  // A note long enough to hit, with no other note over it.
  const index = notes.findIndex(
      (a) => a.end - a.start >= 24 && a.slot !== 17 &&
          !notes.some((b) => b !== a && b.pitch === a.pitch && b.start < a.end && b.end > a.start));
  assert.ok(index >= 0);
  const note = notes[index];
  const box = await page.evaluate((i) => bsqview.noteBox(i), index);
  const hex = offset_hex(note.offset);
  // Hovering shows the event's line.
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  const tip = await page.$eval('#tooltip', (t) => (t.hidden ? '' : t.textContent));
  assert.ok(tip.startsWith(`${note.track}: ${hex}:`), tip);
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  const hit = await page.$eval('#listing-lines .hit', (row) => row.textContent);
  assert.ok(hit.startsWith(`${hex}:`), `${hit} is not the line of ${hex}`);
  assert.ok(
      (await page.$eval('#selection', (s) => s.textContent)).startsWith(`${hex}: ${note.track}`));

  // Another note of another track, found in the listing by its offset.
  const other = notes.find((n) => n.slot !== note.slot && n.slot !== 17);
  assert.ok(other);
  const other_hex = offset_hex(other.offset);
  await page.click('#search', {clickCount: 3});
  await page.type('#search', `${other_hex}:`);
  await page.keyboard.press('Enter');
  await page.click('#listing-lines .hit');
  const selection = await page.$eval('#selection', (s) => s.textContent);
  assert.equal(
      selection,
      `${other_hex}: ${other.track}, ${other.pitch}, ticks ${other.start}\u2013${other.end}`);
});

test('the CHORDS track, unchecked, is not under the pointer', async () => {
  await page.evaluate(() => bsqview.show(0));
  const notes = await page.evaluate(() => bsqview.notes(0));
  const index = notes.findIndex(
      (a) => a.track === 'CHORDS' && a.end - a.start >= 24 &&
          !notes.some((b) => b !== a && b.pitch === a.pitch && b.start < a.end && b.end > a.start));
  assert.ok(index >= 0);
  const box = await page.evaluate((i) => bsqview.noteBox(i), index);
  const tip = async () => {
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    return page.$eval('#tooltip', (t) => (t.hidden ? '' : t.textContent));
  };
  const hex = offset_hex(notes[index].offset);
  assert.ok((await tip()).startsWith(`CHORDS: ${hex}:`));
  await page.click('#chords');
  assert.equal(await tip(), '');
  await page.click('#chords');
  assert.ok((await tip()).startsWith(`CHORDS: ${hex}:`));
});

test('a file dropped on the page is opened', async () => {
  const bytes = [...fs.readFileSync(path.join(source, 'examples/demo.bsq'))];
  await page.evaluate((data) => {
    document.body.dataset.state = 'choosing';
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(data)], 'dropped.bsq'));
    document.dispatchEvent(new DragEvent('dragover', {dataTransfer: transfer, cancelable: true}));
    document.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, cancelable: true}));
  }, bytes);
  await page.waitForFunction(() => document.body.dataset.state === 'ready');
  const lines = (await page.evaluate(() => bsqview.listing())).split('\n');
  assert.equal(lines[1], 'KORG BACKINGSEQUENCE file dropped.bsq');
  assert.equal(await page.$eval('body', (b) => b.classList.contains('dragging')), false);
});

test('plays: the cursor moves and notes sound, until Stop', async () => {
  await page.evaluate(() => bsqview.show(0));
  await page.click('#play');
  await new Promise((resolve) => setTimeout(resolve, 800));
  const playing = await page.evaluate(() => bsqview.playback());
  assert.equal(playing.playing, true);
  assert.ok(playing.tick > 0, `cursor at ${playing.tick}`);
  assert.ok(playing.scheduled > 0);
  await page.click('#stop');
  assert.equal((await page.evaluate(() => bsqview.playback())).playing, false);
});

test('a file that is not a BSQ file shows bsqlist\'s message', async () => {
  const file = path.join(scratch, 'notes.txt');
  fs.writeFileSync(file, 'These are not the bytes of a BSQ file.\n');
  await choose(file);
  const reference = bsqlist(file);
  assert.equal(reference.err, 'notes.txt is not a KORG bsq file\n');
  assert.equal(
      await page.$eval('#message', (m) => (m.hidden ? '' : m.textContent)),
      'notes.txt is not a KORG bsq file');
  assert.equal(await page.evaluate(() => bsqview.listing()), reference.out);
  assert.deepEqual((await page.evaluate(() => bsqview.bseqs())).filter((b) => b.used), []);
});

test('files cut short show what bsqlist shows', async () => {
  const demo = fs.readFileSync(path.join(source, 'examples/demo.bsq'));
  // In the parameter blocks, in the directory, in the events.
  for (const size of [16, 900, 2300, 2600]) {
    const file = path.join(scratch, `cut-${size}.bsq`);
    fs.writeFileSync(file, demo.subarray(0, size));
    await choose(file);
    const reference = bsqlist(file);
    assert.equal(await page.evaluate(() => bsqview.listing()), reference.out, `cut at ${size}`);
    const message = await page.$eval('#message', (m) => (m.hidden ? '' : m.textContent));
    assert.equal(message, reference.err.trimEnd(), `cut at ${size}`);
  }
});

test('the dense 1 MiB file is listed and drawn within 2 s', async () => {
  execFileSync(path.join(native, 'make_bench_files'), [scratch]);
  const file = path.join(scratch, 'full.bsq');
  const took = await choose(file);
  const timings = await page.evaluate(() => bsqview.timings());
  console.log(
      `dense file: ${took} ms from choosing to shown; in the page: ${JSON.stringify(timings)}`);
  assert.ok(took < 2000, `${took} ms`);
  const reference = bsqlist(file);
  const listing = await page.evaluate(() => bsqview.listing());
  assert.equal(listing.length, reference.out.length);
  assert.ok(listing === reference.out);
  assert.ok((await page.evaluate(() => bsqview.notes(0))).length > 1000);
});

test('nothing leaves the page, and nothing fails in it', async () => {
  // The page itself, and the core's WebAssembly from a data: URL in it.
  assert.deepEqual(
      requests.filter(
          (url) => url !== page_url && !url.startsWith('data:application/octet-stream;base64,')),
      []);
  assert.deepEqual(page_errors, []);
});
