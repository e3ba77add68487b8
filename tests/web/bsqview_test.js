// bsqview.html in Debian's Chromium, opened from disk as a user opens it.
// The references are the native programs: bsqlist's listing, bsq2json's
// document, bsq2mid's files, read back by midicsv, and its files again in
// the page's zip, unpacked by Python's zipfile.
//
//   node --test bsqview_test.js   with BSQVIEW_PAGE, BSQVIEW_NATIVE (the folder
//   of the native bsqlist, bsq2json, bsq2mid, make_bench_files and
//   make_page_files) and BSQVIEW_SOURCE set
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

// Notes as a test states them: track, channel from 1, pitch, velocity,
// start, end and the offset of their event.
const stated = (n) =>
    `${n.track} ${n.channel} ${n.pitch} ${n.velocity} ${n.start}-${n.end} ${offset_hex(n.offset)}`;

test('the example\'s and overlaps.bsq\'s notes and a MIDI file, worked out by hand', async () => {
  await choose(path.join(source, 'examples/demo.bsq'));
  // BSEQ 0: KBD TRACK's first three notes (C4 V072 0.48, E4 V064 0.48, G4
  // V126 1.00 from 1.00). Two chords stand at tick 0, C Maj /G at 1.00 and
  // after it C Maj /C at TIE: the first ends where it starts, and the
  // second sounds C2 C3 E3 G3 on channel 16 to the next chord at 1.48.
  const bseq0 = await page.evaluate(() => bsqview.notes(0));
  assert.deepEqual(
      bseq0.filter((n) => n.offset <= 0x90c && n.track === 'KBD TRACK').map(stated).sort(), [
        'KBD TRACK 1 60 72 0-48 0904',
        'KBD TRACK 1 64 64 48-96 0908',
        'KBD TRACK 1 67 126 96-192 090C',
      ]);
  assert.deepEqual(bseq0.filter((n) => n.track === 'CHORDS' && n.start === 0).map(stated).sort(), [
    'CHORDS 16 36 64 0-48 09B4',
    'CHORDS 16 48 64 0-48 09B4',
    'CHORDS 16 52 64 0-48 09B4',
    'CHORDS 16 55 64 0-48 09B4',
  ]);
  // BSEQ 1, in 6/8: C-1 V000 0.00 lasts a tick at velocity 1, C#-1 V030 TIE
  // from 1.01 to the bar's end (288), G9 V126 5.31 at TIE from 0 to 511;
  // EXTRA TRACK 8, channel 15, G3 V080 0.40 in BAR 4 (from 3 × 288).
  assert.deepEqual((await page.evaluate(() => bsqview.notes(1))).map(stated).sort(), [
    'EXTRA TRACK 8 15 55 80 864-904 0A08',
    'KBD TRACK 1 0 1 0-1 09F4',
    'KBD TRACK 1 1 30 1-288 09F8',
    'KBD TRACK 1 127 126 0-511 09FC',
  ]);
  // BSEQ 5, "Tempo Only": no notes, and a MIDI file of the conductor alone:
  // its name, 1/16 from its Beat, tempo 100 from its block and from its
  // TEMPO event (600,000 microseconds a quarter, 0x0927C0), end of track.
  assert.deepEqual(await page.evaluate(() => bsqview.notes(5)), []);
  const name = [...Buffer.from('Tempo Only', 'latin1')];
  const title = [0x00, 0xff, 0x03, name.length, ...name];
  const meter = [0x00, 0xff, 0x58, 0x04, 0x01, 0x04, 0x18, 0x08];
  const tempo = [0x00, 0xff, 0x51, 0x03, 0x09, 0x27, 0xc0];
  const end = [0x00, 0xff, 0x2f, 0x00];
  const track = [...title, ...meter, ...tempo, ...tempo, ...end];
  const header = [...Buffer.from('MThd'), 0, 0, 0, 6, 0, 1, 0, 1, 0, 96];
  const chunk = [...Buffer.from('MTrk'), 0, 0, 0, track.length];
  const expected = Buffer.from([...header, ...chunk, ...track]);
  const got = bytes_of(await page.evaluate(() => bsqview.midi(5)));
  assert.equal(got.toString('hex'), expected.toString('hex'));

  // The builder's overlaps.bsq, BSEQ 0 in 4/4, from make_page_files.cpp:
  // KBD TRACK's C4 V100 from 0 for 96 ends at 48, where C4 V080 starts; E4
  // V070 from 0 for 300; G4 V090 from 352 held to 384 and tied on for 48
  // more. EXTRA TRACK 1 (channel 7): two C4 at 24, for 48 and for 24, are
  // one note to 72 with the first's velocity; the KBD track's C4 is no
  // matter, being another chunk.
  execFileSync(path.join(native, 'make_page_files'), [scratch]);
  await choose(path.join(scratch, 'overlaps.bsq'));
  const overlaps = (await page.evaluate(() => bsqview.notes(0))).filter((n) => n.slot !== 17);
  assert.deepEqual(
      overlaps.map((n) => `${n.track} ${n.channel} ${n.pitch} ${n.velocity} ${n.start}-${n.end}`)
          .sort(),
      [
        'EXTRA TRACK 1 7 60 110 24-72',
        'KBD TRACK 1 60 100 0-48',
        'KBD TRACK 1 60 80 48-144',
        'KBD TRACK 1 64 70 0-300',
        'KBD TRACK 1 67 90 352-432',
      ]);
  assert.deepEqual(
      overlaps.filter((n) => n.track === 'KBD TRACK').map((n) => offset_hex(n.offset)).sort(),
      ['0904', '0908', '090C', '0910']);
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

test(
    'Find: from the first line in view on, then from the line found, round to the top',
    async () => {
      const file = path.join(source, 'examples/demo.bsq');
      await choose(file);
      const lines = bsqlist(file).out.split('\n');
      const wanted = 'Track Status:';
      const holding = lines.map((l, i) => (l.includes(wanted) ? i : -1)).filter((i) => i >= 0);
      assert.ok(holding.length > 20, `${holding.length} lines`);
      // The listing scrolled to a line between two that hold it: the next one on
      // is found, not the first in the file.
      const from = holding[10] + 1;
      const scroll_to = (line) => page.$eval('#listing', (l, top) => {
        l.scrollTop = top;
        return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      }, line * 16);
      await scroll_to(from);
      assert.equal(await page.$eval('#listing', (l) => l.scrollTop), from * 16);
      await page.click('#search', {clickCount: 3});
      await page.type('#search', 'track status:');
      const enter = async () => {
        await page.keyboard.press('Enter');
        return page.$eval('#search-result', (r) => r.textContent);
      };
      const found = (i) => `line ${i + 1} of ${lines.length - 1}`;
      assert.equal(await enter(), found(holding[11]));
      // Enter again: the one after the line found, which is in view.
      assert.equal(await enter(), found(holding[12]));
      // Scrolled past the last: round to the first.
      await scroll_to(holding[holding.length - 1] + 1);
      assert.equal(await enter(), found(holding[0]));
      assert.equal(
          await page.$eval('#listing-lines .hit', (r) => r.textContent), lines[holding[0]]);
      await page.$eval('#search', (s) => {
        s.value = '';
      });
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
  await page.waitForFunction(() => bsqview.playback().tick > 0, {timeout: 30000});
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

// How long the page takes is measured by page_timings.js, not tested here.
test('the dense 1 MiB file is listed as bsqlist lists it and drawn', async () => {
  execFileSync(path.join(native, 'make_bench_files'), [scratch]);
  const file = path.join(scratch, 'full.bsq');
  await choose(file);
  const reference = bsqlist(file);
  const listing = await page.evaluate(() => bsqview.listing());
  assert.equal(listing.length, reference.out.length);
  assert.ok(listing === reference.out);
  assert.ok((await page.evaluate(() => bsqview.notes(0))).length > 1000);
});

// ---- what the page hands out, against the tools ---------------------------

// A program's standard output and exit status, run where the file is, on
// its name alone, as the page names it.
function tool(program, args, file) {
  const run = spawnSync(path.join(native, program), [...args, path.basename(file)], {
    cwd: path.dirname(file),
    maxBuffer: 1 << 26,
  });
  return {out: run.stdout, status: run.status};
}

// bsq2mid's files for every used BSEQ, as -d writes them (with `args`
// before the file, such as -m MAP): name -> bytes.
function bsq2mid_files(file, args = []) {
  const dir = fs.mkdtempSync(path.join(scratch, 'mid-'));
  const run = spawnSync(path.join(native, 'bsq2mid'), [...args, '-d', dir, path.basename(file)], {
    cwd: path.dirname(file),
  });
  assert.equal(run.status, 0, String(run.stderr));
  return new Map(fs.readdirSync(dir).map((name) => [name, fs.readFileSync(path.join(dir, name))]));
}

// A zip's members as Python's zipfile reads them: name -> bytes.
function unzipped(bytes) {
  const zip = path.join(scratch, 'page.zip');
  fs.writeFileSync(zip, bytes);
  const listed = execFileSync('/usr/bin/python3', [
    '-c',
    'import json, sys, zipfile\n' +
        'z = zipfile.ZipFile(sys.argv[1])\n' +
        'assert z.testzip() is None\n' +
        'print(json.dumps({i.filename: z.read(i).hex() for i in z.infolist()}))',
    zip,
  ]);
  return new Map(
      Object.entries(JSON.parse(listed)).map(([n, hex]) => [n, Buffer.from(hex, 'hex')]));
}

const bytes_of = (array) => Buffer.from(Object.values(array));

// The files the page saves go to a folder of their own, each under its
// download's id; the browser tells the name it gives the file, and when the
// file is whole.
let downloads;
let session;
async function allow_downloads() {
  downloads = fs.mkdtempSync(path.join(scratch, 'downloads-'));
  session = await page.createCDPSession();
  await session.send(
      'Browser.setDownloadBehavior',
      {behavior: 'allowAndName', downloadPath: downloads, eventsEnabled: true});
}

// Clicks the button and yields the file it saves: its name and bytes.
// Headless Chromium now and then drops a download that the page starts
// (with the user's activation, from a link it clicks): a click that starts
// none within a second is made again, three times at most.
async function download(button) {
  let name = '';
  let begun = false;
  const done = new Promise((resolve, reject) => {
    let guid = '';
    const begins = (e) => {
      if (!begun) {
        [name, guid, begun] = [e.suggestedFilename, e.guid, true];
      }
    };
    const progress = (e) => {
      if (e.guid === guid && e.state !== 'inProgress') {
        session.off('Browser.downloadWillBegin', begins);
        session.off('Browser.downloadProgress', progress);
        (e.state === 'completed' ? resolve : reject)(e);
      }
    };
    session.on('Browser.downloadWillBegin', begins);
    session.on('Browser.downloadProgress', progress);
  });
  for (let click = 0; click < 3 && !begun; click++) {
    await page.click(button);
    for (let wait = 0; wait < 20 && !begun; wait++) {
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }
  assert.ok(begun, `${button} saved nothing`);
  const {guid} = await done;
  return {name, bytes: fs.readFileSync(path.join(downloads, guid))};
}

test(
    'the example and the builder\'s files: every file the page hands out is the tools\'',
    async () => {
      execFileSync(path.join(native, 'make_page_files'), [scratch]);
      await allow_downloads();
      const files = [
        path.join(source, 'examples/demo.bsq'),
        path.join(scratch, 'names.bsq'),
        path.join(scratch, 'overlaps.bsq'),
        path.join(scratch, 'drums.bsq'),
      ];
      for (const file of files) {
        const name = path.basename(file);
        const stem = name.replace(/\.bsq$/, '');
        await choose(file);
        // The listing: bsqlist's bytes, and the same read as Latin-1.
        const listing = tool('bsqlist', [], file);
        assert.equal(listing.status, 0);
        assert.ok(
            bytes_of(await page.evaluate(() => bsqview.listingBytes())).equals(listing.out), name);
        assert.equal(
            await page.evaluate(() => bsqview.listing()), listing.out.toString('latin1'), name);
        const saved_listing = await download('#save-listing');
        assert.equal(saved_listing.name, `${stem}.txt`);
        assert.ok(saved_listing.bytes.equals(listing.out), name);
        // The JSON document: bsq2json's.
        const json = tool('bsq2json', [], file);
        assert.equal(json.status, 0);
        assert.equal(await page.evaluate(() => bsqview.json()), json.out.toString('utf8'), name);
        const saved_json = await download('#save-json');
        assert.equal(saved_json.name, `${stem}.json`);
        assert.ok(saved_json.bytes.equals(json.out), name);
        // Each BSEQ's MIDI file: bsq2mid -b N -o -'s, nothing for one not used.
        const mids = bsq2mid_files(file);
        const used = (await page.evaluate(() => bsqview.bseqs())).filter((b) => b.used);
        assert.deepEqual(
            [...mids.keys()].sort(), used.map((b) => `${stem}-${b.number}.mid`).sort());
        for (let n = 0; n < 10; n++) {
          const mid = tool('bsq2mid', ['-b', String(n), '-o', '-'], file);
          const got = bytes_of(await page.evaluate((k) => bsqview.midi(k), n));
          assert.ok(got.equals(mid.out), `${name}: BSEQ ${n}`);
          assert.equal(mid.status === 0, used.some((b) => b.number === n));
        }
        for (const b of used) {
          await page.select('#bseq', String(b.number));
          const saved = await download('#save-midi');
          assert.equal(saved.name, `${stem}-${b.number}.mid`);
          assert.ok(saved.bytes.equals(mids.get(saved.name)), `${name}: BSEQ ${b.number}`);
        }
        // All of them in a zip, under bsq2mid's names.
        const zip = bytes_of(await page.evaluate(() => bsqview.zip()));
        const saved_zip = await download('#save-all-midi');
        assert.equal(saved_zip.name, `${stem}-midi.zip`);
        assert.ok(saved_zip.bytes.equals(zip));
        const members = unzipped(zip);
        assert.deepEqual([...members.keys()].sort(), [...mids.keys()].sort(), name);
        for (const [member, bytes] of members) {
          assert.ok(bytes.equals(mids.get(member)), `${name}: ${member}`);
        }
      }
    });

test(
    'names with the bytes 0x80 to 0x9F: the listing\'s characters are the bytes\' codes',
    async () => {
      const file = path.join(scratch, 'names.bsq');
      await choose(file);
      const listing = await page.evaluate(() => bsqview.listing());
      for (let b = 0x80; b <= 0x9f; b++) {
        assert.ok(listing.includes(String.fromCharCode(b)), `0x${b.toString(16)}`);
      }
      // The panel shows the name's line with those characters.
      const shown =
          await page.$$eval('#listing-lines div', (rows) => rows.map((r) => r.textContent));
      const heading =
          `BSEQ0 ${[...Array(10)].map((_, i) => String.fromCharCode(0x80 + i)).join('')}`;
      assert.ok(shown.includes(heading), shown.slice(0, 8).join('|'));
      // BSEQ 7's name holds a newline: a note after it still finds its own line.
      await page.evaluate(() => bsqview.show(7));
      const notes = await page.evaluate(() => bsqview.notes(7));
      assert.equal(notes.length, 1);
      const box = await page.evaluate(() => bsqview.noteBox(0));
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      const hit = await page.$eval('#listing-lines .hit', (row) => row.textContent);
      assert.ok(hit.startsWith(`${offset_hex(notes[0].offset)}:`), hit);
    });

// ---- the mixer and the program map -----------------------------------------

// bsq2mid's file for BSEQ n (with `args` before the file, such as -m MAP),
// read by midicsv: each track chunk after the conductor's with its name,
// the channels its channel events go on, its tick-0 program changes and
// controllers, and its notes sounded (note-ons of velocity > 0).
function midicsv_chunks(file, n, args = []) {
  const mid = path.join(scratch, `chunks-${n}.mid`);
  const run = spawnSync(
      path.join(native, 'bsq2mid'),
      [...args, '-f', '-b', String(n), '-o', mid, path.basename(file)], {cwd: path.dirname(file)});
  assert.equal(run.status, 0, String(run.stderr));
  const csv = execFileSync('midicsv', [mid], {encoding: 'latin1'});
  const chunks = new Map();
  for (const line of csv.split('\n')) {
    const f = line.split(',').map((s) => s.trim());
    const track = Number(f[0]);
    if (track < 2 || f.length < 3) {
      continue;
    }
    if (!chunks.has(track)) {
      chunks.set(
          track, {name: '', channels: new Set(), programs: [], controllers: new Map(), notes: 0});
    }
    const c = chunks.get(track);
    if (f[2] === 'Title_t') {
      c.name = line.slice(line.indexOf('"') + 1, line.lastIndexOf('"'));
    } else if (/_c$/.test(f[2])) {
      c.channels.add(Number(f[3]) + 1);
      if (f[2] === 'Program_c' && f[1] === '0') {
        c.programs.push(Number(f[4]) + 1);
      } else if (f[2] === 'Control_c' && f[1] === '0') {
        c.controllers.set(Number(f[4]), Number(f[5]));
      } else if (f[2] === 'Note_on_c' && Number(f[5]) > 0) {
        c.notes++;
      }
    }
  }
  return [...chunks.values()];
}

// The words the listing prints of BSEQ n's records: KBD1's program, and
// each TRACK k CONTROL DATA's program, volume, pan and status, by k.
function listing_records(listing, n) {
  const lines = listing.split('\n');
  const from = lines.findIndex((l) => l.startsWith(`BSEQ${n} `));
  const records = {kbd1: '', tracks: new Map()};
  for (let i = from + 1; i < lines.length && !lines[i].startsWith('BSEQ'); i++) {
    const kbd1 = /^KBD1\s+Program: (\S+)/.exec(lines[i]);
    if (kbd1) {
      records.kbd1 = kbd1[1];
    }
    const heading = /^TRACK (\d) CONTROL DATA$/.exec(lines[i]);
    if (heading) {
      const m = /^Program:(\S+)\s+Volume:(\d+) Pan:(\S+) .*Track Status:(\S+)/.exec(lines[i + 1]);
      assert.ok(m, lines[i + 1]);
      records.tracks.set(
          Number(heading[1]), {program: m[1], volume: Number(m[2]), pan: m[3], status: m[4]});
    }
  }
  return records;
}

// The mixer's rows of BSEQ n against bsq2mid's file, run with `args`, and
// bsqlist's listing.
async function check_mixer(file, n, args = []) {
  const rows = await page.evaluate(() => bsqview.mixer());
  const chunks = midicsv_chunks(file, n, args);
  assert.deepEqual(rows.map((r) => r.name), chunks.map((c) => c.name));
  const records = listing_records(bsqlist(file).out, n);
  rows.forEach((row, i) => {
    const c = chunks[i];
    const what = `${row.name} (${args.join(' ')})`;
    // One channel a chunk here: its tracks change no program.
    assert.deepEqual([...c.channels], [row.channel], what);
    assert.equal(row.notes, c.notes, what);
    if (row.gm && !row.gm.drums) {
      assert.deepEqual(c.programs, [row.gm.program], what);
    } else {
      assert.deepEqual(c.programs, [], what);
    }
    assert.equal(row.gm?.drums ?? false, row.channel === 10, what);
    assert.equal(row.volume_value, c.controllers.get(7) ?? null, what);
    assert.equal(row.pan_value, c.controllers.get(10) ?? null, what);
    const extra = /^EXTRA TRACK (\d)$/.exec(row.name);
    const record = extra ? records.tracks.get(Number(extra[1])) : null;
    if (record) {
      assert.deepEqual(
          [row.program, row.volume, row.pan, row.status],
          [record.program, record.volume, record.pan, record.status], what);
      assert.equal(row.muted, record.status === 'MUTE' || record.status === 'OFF', what);
    } else {
      assert.deepEqual(
          [row.volume, row.pan, row.status, row.muted], [null, null, null, false], what);
      assert.equal(row.program, row.name === 'KBD TRACK' ? records.kbd1 : null, what);
    }
  });
  return rows;
}

// The text the mixer's panel shows in each row's cells.
function mixer_cells() {
  return page.$$eval(
      '#mixer-rows tr', (rows) => rows.map((r) => [...r.cells].slice(2).map((c) => c.textContent)));
}

const kit_map = '# the mixer file\'s programs\nB23 49 0 3\nA11\tdrums\nDr1 drums\n';

test(
    'the mixer: each track\'s channel, program, volume, pan, status and notes as the tools give them',
    async () => {
      execFileSync(path.join(native, 'make_page_files'), [scratch]);
      const file = path.join(scratch, 'mixer.bsq');
      await choose(file);
      const rows = await check_mixer(file, 0);
      // What the file holds, so that each kind of row is there: the tracks'
      // own channels 1, 2, 8 and 9, the drum kit's 10, CHORDS' 16.
      assert.deepEqual(rows.map((r) => [r.slot, r.channel, r.program, r.muted]), [
        [0, 1, 'B23', false],
        [3, 2, null, false],
        [8, 10, 'Dr1', false],
        [9, 8, 'A11', true],
        [10, 9, 'C45', true],
        [17, 16, null, false],
      ]);
      // The panel shows them; with no map, no GM column.
      assert.equal(await page.$eval('#mixer', (m) => m.hidden), true);  // closed at first
      await page.click('#mixer-toggle');
      assert.equal(
          await page.$eval('#mixer-toggle', (b) => b.getAttribute('aria-expanded')), 'true');
      const cells = await mixer_cells();
      assert.deepEqual(cells[2], ['EXTRA TRACK 1', '10', 'Dr1', 'drums', '100', 'L08', 'INT', '6']);
      assert.deepEqual(cells[1], ['??? TRACK 3', '2', '-', '-', '-', '-', '-', '1']);
      // EXTRA TRACK 3's volume 200 and pan code 255 set nothing.
      assert.deepEqual(cells[4], [
        'EXTRA TRACK 3', '9', 'C45', 'GM 29 1', '200 (not applied)', 'OFF (not applied)', 'OFF', '1'
      ]);
      // EXTRA TRACK 2's volume 90 and R15 are applied.
      assert.deepEqual(cells[3].slice(4, 6), ['90', 'R15']);
      assert.equal(await page.$eval('#mixer .gm', (e) => getComputedStyle(e).display), 'none');
      // MUTE and OFF start muted, and so are drawn faint.
      const pressed = await page.$$eval(
          '#mixer-rows .mute', (b) => b.map((x) => x.getAttribute('aria-pressed')));
      assert.deepEqual(pressed, ['false', 'false', 'false', 'true', 'true', 'false']);
      const view = await page.evaluate(() => bsqview.view());
      assert.deepEqual(view.dimmed.sort((a, b) => a - b), [9, 10]);
      assert.equal(view.faint, 3);  // EXTRA TRACK 2's two notes and 3's one
      // The drum kit's notes are on channel 10 in the roll too.
      const notes = await page.evaluate(() => bsqview.notes(0));
      assert.deepEqual([...new Set(notes.filter((n) => n.slot === 8).map((n) => n.channel))], [10]);
    });

test('a track moved to channel 10 and back: the legend and the mixer both say 6\u219210', async () => {
  execFileSync(path.join(native, 'make_page_files'), [scratch]);
  const file = path.join(scratch, 'moves.bsq');
  await choose(file);
  // ??? TRACK 7 (own channel 6): Dr1 from tick 0, A11 from bar 2.
  const notes = await page.evaluate(() => bsqview.notes(0));
  assert.deepEqual(
      notes.filter((n) => n.slot === 7).map((n) => [n.channel, n.pitch, n.start]),
      [[10, 36, 0], [10, 38, 96], [6, 60, 384]]);
  const rows = await page.evaluate(() => bsqview.mixer());
  assert.deepEqual(
      rows.map((r) => [r.name, r.channel]), [['??? TRACK 7', 6], ['EXTRA TRACK 1', 7]]);
  const legend = await page.$$eval('#legend span', (s) => s.map((e) => e.textContent));
  assert.deepEqual(legend, ['??? TRACK 7 (ch 6\u219210)', 'EXTRA TRACK 1 (ch 7)']);
  assert.deepEqual(
      await page.$$eval('#legend span', (s) => s.map((e) => e.title)),
      ['Starts on channel 6; PROGRAM events move it to 10', '']);
  if (await page.$eval('#mixer', (m) => m.hidden)) {
    await page.click('#mixer-toggle');
  }
  const cells = await mixer_cells();
  assert.deepEqual(cells.map((c) => c[1]), ['6\u219210', '7']);
  assert.equal(
      await page.$eval('#mixer-rows tr td.number', (td) => td.title),
      'Starts on channel 6; PROGRAM events move it to 10');
  // EXTRA TRACK 1's record: volume 161 and pan PRG, which set nothing.
  assert.deepEqual(
      cells[1],
      ['EXTRA TRACK 1', '7', 'A11', 'GM 1', '161 (not applied)', 'PRG (not applied)', 'INT', '1']);
  assert.deepEqual(
      [rows[1].volume, rows[1].volume_value, rows[1].pan, rows[1].pan_value],
      [161, null, 'PRG', null]);
  const titles = await page.$$eval('#mixer-rows td.unapplied', (t) => t.map((e) => e.title));
  assert.deepEqual(titles, [
    'Volume 161 is above 127: no controller 7 is sent, and the track plays at General MIDI\'s 100',
    'Pan PRG has no controller value: no controller 10 is sent, and the track plays in the centre',
  ]);
  await page.click('#mixer-toggle');
});

test(
    'a map read by the page changes the MIDI files, the roll and the mixer as bsq2mid -m does',
    async () => {
      const file = path.join(scratch, 'mixer.bsq');
      await choose(file);
      const map = path.join(scratch, 'kit.map');
      fs.writeFileSync(map, kit_map);
      const plain = tool('bsq2mid', ['-b', '0', '-o', '-'], file).out;
      const mapped = tool('bsq2mid', ['-m', map, '-b', '0', '-o', '-'], file).out;
      assert.ok(!plain.equals(mapped));
      // Through the button, as a user loads it.
      await page.evaluate(() => 0);
      const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#load-map')]);
      await chooser.accept([map]);
      await page.waitForFunction(() => bsqview.mixer().some((r) => r.gm && r.gm.mapped));
      assert.ok(bytes_of(await page.evaluate(() => bsqview.midi(0))).equals(mapped));
      const files = bsq2mid_files(file, ['-m', map]);
      assert.deepEqual(unzipped(bytes_of(await page.evaluate(() => bsqview.zip()))), files);
      await check_mixer(file, 0, ['-m', map]);
      // EXTRA TRACK 2's A11 is a drum kit now: channel 10 in the roll.
      const notes = await page.evaluate(() => bsqview.notes(0));
      assert.deepEqual([...new Set(notes.filter((n) => n.slot === 9).map((n) => n.channel))], [10]);
      // The GM column: mapped, and the default rule's where the map names none.
      const cells = await mixer_cells();
      assert.deepEqual(
          cells.map((c) => c[3]), ['GM 49 0/3', '-', 'drums', 'drums', 'GM 29 1 (default)', '-']);
      assert.equal(await page.$eval('#map-name', (e) => e.textContent), 'Map: kit.map');
      // No map: the default rule again.
      assert.deepEqual(await page.evaluate(() => bsqview.map('')), []);
      assert.ok(bytes_of(await page.evaluate(() => bsqview.midi(0))).equals(plain));
      await check_mixer(file, 0);
    });

test('a map with bad lines shows bsq2mid\'s lines for it, and the map in use stays', async () => {
  const file = path.join(scratch, 'mixer.bsq');
  await choose(file);
  const good = path.join(scratch, 'kit.map');
  fs.writeFileSync(good, kit_map);
  const bad = path.join(scratch, 'bad.map');
  const bad_text = 'B23 129\nA11 drums\nQ12 5\n\nC11 drums 3\n';
  fs.writeFileSync(bad, bad_text);
  const run = spawnSync(
      path.join(native, 'bsq2mid'), ['-m', 'bad.map', '-b', '0', '-o', '-', 'mixer.bsq'],
      {cwd: scratch, encoding: 'latin1'});
  assert.equal(run.status, 2);
  assert.equal(run.stdout, '');
  assert.ok(run.stderr.split('\n').length > 3, run.stderr);
  assert.deepEqual(await page.evaluate((t) => bsqview.map(t, 'kit.map'), kit_map), []);
  const messages = await page.evaluate((t) => bsqview.map(t, 'bad.map'), bad_text);
  assert.equal(messages.map((m) => m + '\n').join(''), run.stderr);
  const shown = await page.$eval('#message', (m) => (m.hidden ? '' : m.textContent));
  assert.equal(shown, `${run.stderr}bad.map: not used; the map kit.map stays in use`);
  const mapped = tool('bsq2mid', ['-m', good, '-b', '0', '-o', '-'], file).out;
  assert.ok(bytes_of(await page.evaluate(() => bsqview.midi(0))).equals(mapped));
  // With no map in use, the default rule stays; the name is "MAP" when none is given.
  assert.deepEqual(await page.evaluate(() => bsqview.map('')), []);
  const unnamed = await page.evaluate((t) => bsqview.map(t), bad_text);
  assert.equal(unnamed.map((m) => m + '\n').join(''), run.stderr.replaceAll('bad.map:', 'MAP:'));
  assert.ok(bytes_of(await page.evaluate(() => bsqview.midi(0)))
                .equals(tool('bsq2mid', ['-b', '0', '-o', '-'], file).out));
});

// Plays the shown BSEQ for a moment; yields the notes scheduled by slot.
async function scheduled_slots() {
  await page.click('#play');
  await new Promise((resolve) => setTimeout(resolve, 700));
  const playing = await page.evaluate(() => bsqview.playback());
  await page.click('#stop');
  assert.ok(playing.scheduled > 0);
  return Object.keys(playing.bySlot).map(Number).sort((a, b) => a - b);
}

test('mute and solo: what the player schedules, and the tracks drawn faint', async () => {
  const file = path.join(scratch, 'mixer.bsq');
  await choose(file);
  // The first 0.7 s and the 0.3 s ahead: every track has notes in them but
  // EXTRA TRACK 3 (from tick 192) and CHORDS' one chord from tick 0.
  assert.deepEqual(await scheduled_slots(), [0, 3, 8, 17]);  // 9 MUTE, 10 OFF
  assert.equal(await page.evaluate(() => bsqview.solo(8, true)), true);
  assert.deepEqual(await scheduled_slots(), [8]);
  assert.deepEqual(
      (await page.evaluate(() => bsqview.view())).dimmed.sort((a, b) => a - b), [0, 3, 9, 10, 17]);
  // A soloed track sounds though muted; two soloed both sound.
  await page.evaluate(() => bsqview.solo(9, true));
  assert.deepEqual(await scheduled_slots(), [8, 9]);
  await page.evaluate(() => {
    bsqview.solo(8, false);
    bsqview.solo(9, false);
    bsqview.mute(9, false);
  });
  // The panel's buttons, clicked: KBD TRACK muted.
  if (await page.$eval('#mixer', (m) => m.hidden)) {
    await page.click('#mixer-toggle');
  }
  await page.click('#mute-0');
  assert.equal(await page.$eval('#mute-0', (b) => b.getAttribute('aria-pressed')), 'true');
  assert.deepEqual(await scheduled_slots(), [3, 8, 9, 17]);
  const rows = await page.evaluate(() => bsqview.mixer());
  assert.deepEqual(rows.map((r) => [r.slot, r.mute, r.solo, r.audible]), [
    [0, true, false, false],
    [3, false, false, true],
    [8, false, false, true],
    [9, false, false, true],
    [10, true, false, false],
    [17, false, false, true],
  ]);
  assert.equal(await page.evaluate(() => bsqview.mute(5, true)), false);  // no such track
});

// ---- the keyboard ---------------------------------------------------------

const tab_order = [
  'open',
  'load-map',
  'load-names',
  'save-midi',
  'save-all-midi',
  'save-json',
  'save-listing',
  'help',
  'bseq',
  'zoom-out',
  'zoom-in',
  'zoom-fit',
  'play',
  'chords',
  'mixer-toggle',
  'roll-scroll',
  // The mixer, open: overlaps.bsq's KBD TRACK, EXTRA TRACK 1 and CHORDS.
  'mute-0',
  'solo-0',
  'mute-8',
  'solo-8',
  'mute-17',
  'solo-17',
  'divider',
  'search',
  'listing',
  'hex',
];

test('Tab goes through every control in reading order, and shows where the focus is', async () => {
  await choose(path.join(scratch, 'overlaps.bsq'));
  if (await page.$eval('#mixer', (m) => m.hidden)) {
    await page.click('#mixer-toggle');
  }
  // A click on the title: the next Tab goes on from there.
  await page.click('h1');
  const seen = [];
  for (let i = 0; i < tab_order.length; i++) {
    await page.keyboard.press('Tab');
    seen.push(await page.evaluate(() => {
      const e = document.activeElement;
      const style = getComputedStyle(e);
      const box = e.getBoundingClientRect();
      return {
        id: e.id,
        outline: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2,
        top: box.top,
        left: box.left,
        bottom: box.bottom,
      };
    }));
  }
  assert.deepEqual(seen.map((s) => s.id), tab_order);
  for (const s of seen) {
    assert.ok(s.outline, `${s.id} shows no focus`);
  }
  // Reading order: each control below the one before, or beside it to its right.
  for (let i = 1; i < seen.length; i++) {
    const [a, b] = [seen[i - 1], seen[i]];
    assert.ok(
        b.top >= a.bottom - 1 || (b.left > a.left && b.top < a.bottom), `${a.id} then ${b.id}`);
  }
});

test('the keyboard alone: the chooser\'s button, ] and [, + − 0, Space, ?, /', async () => {
  await page.click('h1');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'open');
  await page.evaluate(() => {
    document.body.dataset.state = 'choosing';
  });
  // Waiting for the chooser has the browser hand it over; once a call
  // after that asking has come back, the asking has been taken.
  const chooser_shown = page.waitForFileChooser();
  await page.evaluate(() => 0);
  await page.keyboard.press('Enter');
  const chooser = await chooser_shown;
  await chooser.accept([path.join(scratch, 'overlaps.bsq')]);
  await page.waitForFunction(() => document.body.dataset.state === 'ready');
  assert.equal(await page.$eval('#file-name', (e) => e.textContent), 'overlaps.bsq');
  const shown = () => page.$eval('#bseq', (s) => s.value);
  const view = () => page.evaluate(() => bsqview.view());
  assert.equal(await shown(), '0');
  // ] and [ step through the used BSEQs, 0 and 3, round the ends.
  for (const [key, bseq] of [[']', '3'], [']', '0'], ['[', '3'], ['[', '0']]) {
    await page.keyboard.press(key);
    assert.equal(await shown(), bseq, `after ${key}`);
  }
  // + and − zoom, 0 fits the BSEQ to the width again.
  const fitted = await view();
  await page.keyboard.press('+');
  const zoomed = await view();
  assert.ok(Math.abs(zoomed.scale - fitted.scale * 1.5) < 1e-9, JSON.stringify(zoomed));
  await page.keyboard.press('-');
  await page.keyboard.press('-');
  assert.ok((await view()).scale < fitted.scale);
  await page.keyboard.press('0');
  assert.equal((await view()).scale, fitted.scale);
  // Space plays and stops, from the roll.
  await page.focus('#roll-scroll');
  await page.keyboard.press('Space');
  await new Promise((resolve) => setTimeout(resolve, 500));
  const playing = await page.evaluate(() => bsqview.playback());
  assert.equal(playing.playing, true);
  assert.ok(playing.tick > 0 && playing.scheduled > 0, JSON.stringify(playing));
  await page.keyboard.press('Space');
  assert.equal((await page.evaluate(() => bsqview.playback())).playing, false);
  // ? lists the keys; Escape closes the list.
  await page.keyboard.press('?');
  assert.equal(await page.$eval('#keys', (d) => d.open), true);
  const listed = await page.$$eval('#keys-list th', (keys) => keys.map((k) => k.textContent));
  assert.deepEqual(listed, ['Space', 'Home', '+', '\u2212', '0', '[', ']', '/', '?']);
  await page.keyboard.press('Escape');
  assert.equal(await page.$eval('#keys', (d) => d.open), false);
  // / goes to the search box, where the keys are text.
  await page.keyboard.press('/');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'search');
  await page.keyboard.type('+0]');
  assert.equal(await page.$eval('#search', (s) => s.value), '+0]');
  assert.equal(await shown(), '0');
  assert.equal((await view()).scale, fitted.scale);
  await page.keyboard.press('Escape');
  await page.$eval('#search', (s) => {
    s.value = '';
  });
});

test('after a file is opened the focus is on the roll: Space plays with no Tab', async () => {
  execFileSync(path.join(native, 'make_page_files'), [scratch]);
  await page.click('h1');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'open');
  await page.evaluate(() => {
    document.body.dataset.state = 'choosing';
  });
  const chooser_shown = page.waitForFileChooser();
  await page.evaluate(() => 0);
  await page.keyboard.press('Enter');
  const chooser = await chooser_shown;
  await chooser.accept([path.join(scratch, 'drums.bsq')]);
  await page.waitForFunction(() => document.body.dataset.state === 'ready');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'roll-scroll');
  // No chooser opens again: Space plays, and again stops.
  let chosen = false;
  const watch = page.waitForFileChooser({timeout: 800}).then(() => {
    chosen = true;
  }, () => {});
  await page.keyboard.press('Space');
  await page.waitForFunction(() => bsqview.playback().playing, {timeout: 3000});
  await page.keyboard.press('Space');
  assert.equal((await page.evaluate(() => bsqview.playback())).playing, false);
  await watch;
  assert.equal(chosen, false, 'Space opened the file chooser');
});

test(
    'Space, + − 0 and [ ] from a focused button, list or box; none from the Find box', async () => {
      execFileSync(path.join(native, 'make_page_files'), [scratch]);
      // The mixer closed, so that the roll's width stays as it is.
      if (!(await page.$eval('#mixer', (m) => m.hidden))) {
        await page.click('#mixer-toggle');
      }
      await choose(path.join(scratch, 'overlaps.bsq'));
      const state = () => page.evaluate(() => ({
                                          playing: bsqview.playback().playing,
                                          scale: bsqview.view().scale,
                                          bseq: document.getElementById('bseq').value,
                                          chords: document.getElementById('chords').checked,
                                          mixer: !document.getElementById('mixer').hidden,
                                        }));
      const fitted = (await state()).scale;
      for (const id of ['zoom-in', 'bseq', 'chords', 'mixer-toggle', 'divider', 'listing']) {
        await page.focus(`#${id}`);
        // Space plays and stops, and presses no button: the zoom stays.
        await page.keyboard.press('Space');
        await page.waitForFunction(() => bsqview.playback().playing, {timeout: 3000});
        await page.keyboard.press('Space');
        assert.deepEqual(
            await state(), {playing: false, scale: fitted, bseq: '0', chords: true, mixer: false},
            `Space on ${id}`);
        await page.keyboard.press('+');
        assert.ok(Math.abs((await state()).scale - fitted * 1.5) < 1e-9, `+ on ${id}`);
        await page.keyboard.press('0');
        await page.keyboard.press(']');
        assert.equal((await state()).bseq, '3', `] on ${id}`);
        await page.keyboard.press('[');
        assert.deepEqual(
            await state(), {playing: false, scale: fitted, bseq: '0', chords: true, mixer: false},
            `on ${id}`);
        assert.equal(await page.evaluate(() => document.activeElement.id), id);
      }
      // Enter presses a focused button and turns the CHORDS box off and on.
      await page.focus('#chords');
      await page.keyboard.press('Enter');
      assert.equal((await state()).chords, false);
      await page.keyboard.press('Enter');
      assert.equal((await state()).chords, true);
      await page.focus('#zoom-in');
      await page.keyboard.press('Enter');
      assert.ok(Math.abs((await state()).scale - fitted * 1.5) < 1e-9);
      await page.keyboard.press('0');
      // In the Find box they are text.
      await page.focus('#search');
      await page.keyboard.type(' +-0][');
      assert.equal(await page.$eval('#search', (s) => s.value), ' +-0][');
      assert.deepEqual(
          await state(), {playing: false, scale: fitted, bseq: '0', chords: true, mixer: false});
      await page.$eval('#search', (s) => {
        s.value = '';
      });
    });

// ---- the roll -------------------------------------------------------------

test(
    'the roll: fitted to the width at open, zoomed about the pointer with Ctrl+wheel', async () => {
      await choose(path.join(source, 'examples/demo.bsq'));
      const end = await page.evaluate(() => Math.max(...bsqview.notes(0).map((n) => n.end)));
      const fitted = await page.evaluate(() => bsqview.view());
      assert.ok(fitted.first === 0 && fitted.last >= end, JSON.stringify(fitted));
      const box = await page.$eval('#roll', (c) => {
        const r = c.getBoundingClientRect();
        return {left: r.left, top: r.top, width: r.width, height: r.height};
      });
      const x = box.left + box.width * 0.6;
      const y = box.top + box.height / 2;
      await page.mouse.move(x, y);
      // The tick under the pointer, right of the canvas's keyboard.
      const tick_at = (v) => v.first + (x - box.left - v.keyboard) / v.scale;
      const before = tick_at(fitted);
      await page.keyboard.down('Control');
      await page.mouse.wheel({deltaY: -100});
      await page.mouse.wheel({deltaY: -100});
      await page.keyboard.up('Control');
      await page.waitForFunction((s) => bsqview.view().scale > s * 1.5, {}, fitted.scale);
      const zoomed = await page.evaluate(() => bsqview.view());
      assert.ok(Math.abs(tick_at(zoomed) - before) < 1, `${before} ${tick_at(zoomed)}`);
      assert.ok(zoomed.last - zoomed.first < fitted.last - fitted.first);
    });

test('the lanes: no label runs into the next; a shortened one shows whole on hover', async () => {
  await choose(path.join(scratch, 'overlaps.bsq'));
  const lanes = await page.evaluate(() => {
    const c = document.createElement('canvas').getContext('2d');
    c.font = '11px system-ui, sans-serif';
    const {lanes} = bsqview.view();
    const out = {};
    for (const [lane, labels] of Object.entries(lanes)) {
      out[lane] = labels.map((l) => ({...l, drawn: c.measureText(l.text).width}));
    }
    return out;
  });
  let shortened = null;
  for (const [lane, labels] of Object.entries(lanes)) {
    assert.ok(labels.length > 10, lane);
    for (let i = 0; i + 1 < labels.length; i++) {
      const [a, b] = [labels[i], labels[i + 1]];
      assert.ok(
          a.text === '' || a.x + a.drawn < b.x, `${lane}: "${a.text}" at ${a.x} runs into ${b.x}`);
      if (a.text !== a.whole && !shortened && lane === 'conductor') {
        shortened = {...a, lane};
      }
    }
  }
  // The tempos of every bar do not all fit whole.
  assert.ok(shortened, 'nothing shortened');
  const box = await page.$eval('#roll', (c) => c.getBoundingClientRect().toJSON());
  await page.mouse.move(box.left + shortened.x + 2, box.top + 20);
  assert.equal(
      await page.$eval('#tooltip', (t) => (t.hidden ? '' : t.textContent)), shortened.whole);
});

// ---- drums and the ruler -------------------------------------------------

// The builder's drum-kit file: EXTRA TRACK 1 on Dr1 playing keys 36, 38 and
// 42 beside a KBD track, six bars of 4/4 at 240 BPM.
async function choose_drums() {
  const file = path.join(scratch, 'drums.bsq');
  if (!fs.existsSync(file)) {
    execFileSync(path.join(native, 'make_page_files'), [scratch]);
  }
  await choose(file);
}

// The roll canvas's box in the window.
const roll_box = () => page.$eval('#roll', (c) => c.getBoundingClientRect().toJSON());

test(
    'a drum kit\'s notes are short marks at their starts; the keyboard names the drums',
    async () => {
      await page.setViewport({width: 1280, height: 900});
      await choose_drums();
      const notes = await page.evaluate(() => bsqview.notes(0));
      // The roll's notes are bsq2mid's, the drums' on channel 10.
      const expected = midicsv_notes(path.join(scratch, 'drums.bsq'), 0);
      assert.deepEqual(notes.map(note_key).sort(), expected.map(note_key).sort());
      const drums = notes.filter((n) => n.channel === 10);
      assert.deepEqual([...new Set(drums.map((n) => n.pitch))].sort(), [36, 38, 42]);
      assert.equal(drums.length, 24);
      // Zoomed in, a 48-tick kick would be a bar of scale * 48 pixels.
      await page.focus('#roll-scroll');
      for (let i = 0; i < 3; i++) {
        await page.keyboard.press('+');
      }
      const scale = (await page.evaluate(() => bsqview.view())).scale;
      assert.ok(scale * 48 > 40, `${scale} px a tick`);
      const kick = notes.findIndex((n) => n.channel === 10 && n.pitch === 36 && n.start > 0);
      const keys = notes.findIndex((n) => n.channel === 1);
      const mark = await page.evaluate((i) => bsqview.noteBox(i), kick);
      const v = await page.evaluate(() => bsqview.view());
      const box = await roll_box();
      // A diamond of 7 to 13 pixels about the kick's start, whatever its length.
      const start_x = box.left + v.keyboard + (notes[kick].start - v.first) * v.scale;
      assert.ok(mark.width >= 7 && mark.width <= 13, JSON.stringify(mark));
      assert.ok(Math.abs(mark.x + mark.width / 2 - start_x) <= 1.5, `${mark.x} ${start_x}`);
      // A note of the KBD track stays a bar of its length.
      const bar = await page.evaluate((i) => bsqview.noteBox(i), keys);
      const length = (notes[keys].end - notes[keys].start) * v.scale;
      assert.ok(Math.abs(bar.width - length) <= 2, `${bar.width} px for ${length}`);
      // Drawn so: the track's colour at the mark, none where a bar would go on.
      await page.evaluate((i) => bsqview.noteBox(i), kick);
      const row = await page.$eval('#roll', (canvas, m, b) => {
        const ratio = canvas.width / canvas.clientWidth;
        const y = Math.round((m.y - b.top + m.height / 2) * ratio);
        const {data} = canvas.getContext('2d').getImageData(0, y, canvas.width, 1);
        const coloured = (x) => {
          const i = 4 * Math.round((x - b.left) * ratio);
          const [r, g, bl] = [data[i], data[i + 1], data[i + 2]];
          return Math.max(r, g, bl) - Math.min(r, g, bl) > 60;
        };
        const after = [];
        for (let x = m.x + m.width + 2; x < m.x + 40; x++) {
          after.push(coloured(x));
        }
        return {at: coloured(m.x + m.width / 2), after: after.filter(Boolean).length};
      }, mark, box);
      assert.deepEqual(row, {at: true, after: 0});
      // Hovered and clicked, a mark is its event's line, as a note is.
      const hex = offset_hex(notes[kick].offset);
      await page.mouse.move(mark.x + mark.width / 2, mark.y + mark.height / 2);
      const tip = await page.$eval('#tooltip', (t) => (t.hidden ? '' : t.textContent));
      assert.ok(tip.startsWith(`EXTRA TRACK 1: ${hex}:`), tip);
      await page.mouse.click(mark.x + mark.width / 2, mark.y + mark.height / 2);
      const hit = await page.$eval('#listing-lines .hit', (r) => r.textContent);
      assert.ok(hit.startsWith(`${hex}:`), hit);
      // The keyboard names the three drums, in 11 px type, none over another,
      // each on its own row and inside the keyboard.
      const names = (await page.evaluate(() => bsqview.view())).keyNames;
      const drum_names = names.filter((n) => n.drum);
      assert.deepEqual(
          drum_names.map((n) => n.text).sort(), ['Closed HH 42', 'Kick 36', 'Snare 38']);
      const sorted = names.slice().sort((a, b) => a.y - b.y);
      for (let i = 1; i < sorted.length; i++) {
        assert.ok(
            sorted[i].y - sorted[i - 1].y >= 12, `${sorted[i - 1].text} over ${sorted[i].text}`);
      }
      for (const n of drum_names) {
        assert.ok(n.x >= 0 && n.x + n.width <= v.keyboard, `${n.text} at ${n.x}`);
      }
      const font = await page.evaluate(() => {
        const probe = document.createElement('canvas').getContext('2d');
        probe.font = '11px system-ui, sans-serif';
        return probe.font;
      });
      assert.match(font, /^11px /);
      // Hovering a drum's row of the keyboard names it whole.
      const snare = drum_names.find((n) => n.text === 'Snare 38');
      await page.mouse.move(box.left + 4, box.top + snare.y);
      assert.equal(
          await page.$eval('#tooltip', (t) => (t.hidden ? '' : t.textContent)),
          '38 Acoustic Snare');
    });

test(
    'the drum band: a row a drum key under the piano, named there; the piano keeps its C\'s',
    async () => {
      await page.setViewport({width: 1280, height: 900});
      await choose_drums();
      const notes = await page.evaluate(() => bsqview.notes(0));
      const v = await page.evaluate(() => bsqview.view());
      // The keys 60 to 65 of KBD TRACK: the piano from 58 to 67 names its C4;
      // below it the drums, the highest key at the top.
      assert.deepEqual(
          v.keyNames.map((n) => [n.text, n.drum]),
          [['C4', false], ['Closed HH 42', true], ['Snare 38', true], ['Kick 36', true]]);
      const boxes = [];
      for (let i = 0; i < notes.length; i++) {
        boxes.push({...notes[i], ...(await page.evaluate((k) => bsqview.noteBox(k), i))});
      }
      const box = await roll_box();
      const keys = boxes.filter((b) => b.channel !== 10);
      const drums = boxes.filter((b) => b.channel === 10);
      // Every drum below every key's bar: no row holds both.
      const lowest_key = Math.max(...keys.map((b) => b.y + b.height));
      assert.ok(drums.every((d) => d.y > lowest_key), `${lowest_key}`);
      // The keys' bars a row a pitch, 61 a row below 62; the drums a row a key,
      // all of a key on one row, each row by its name.
      const key_top = (pitch) => keys.find((b) => b.pitch === pitch).y;
      const row = key_top(64) - key_top(65);
      assert.ok(row >= 12 && Math.abs(key_top(60) - key_top(65) - 5 * row) <= 2, `${row}`);
      for (const [pitch, text] of [[42, 'Closed HH 42'], [38, 'Snare 38'], [36, 'Kick 36']]) {
        const marks = drums.filter((d) => d.pitch === pitch);
        assert.equal(marks.length, pitch === 42 ? 12 : 6);
        assert.equal(new Set(marks.map((d) => d.y)).size, 1, `${pitch}`);
        const name = v.keyNames.find((n) => n.text === text);
        const middle = marks[0].y - box.top + marks[0].height / 2;
        assert.ok(Math.abs(name.y - middle) <= 2, `${text} at ${name.y}, its marks at ${middle}`);
      }
      // The C4 name on the row of the key 60.
      const c4 = keys.find((b) => b.pitch === 60);
      assert.ok(Math.abs(v.keyNames[0].y - (c4.y - box.top + c4.height / 2)) <= 2);
      // Hovering the keyboard names the row: a piano's pitch, or a drum.
      const tip_at = async (y) => {
        await page.mouse.move(box.left + 4, y);
        return page.$eval('#tooltip', (t) => (t.hidden ? '' : t.textContent));
      };
      for (const [pitch, name] of [[60, 'C4'], [61, 'C#4'], [65, 'F4']]) {
        const b = keys.find((k) => k.pitch === pitch);
        assert.equal(await tip_at(b.y + b.height / 2), name);
      }
      const hat = drums.find((d) => d.pitch === 42);
      assert.equal(await tip_at(hat.y + hat.height / 2), '42 Closed Hi-Hat');
    });

// The colours of the roll's canvas at the middle of note i's box and 3
// pixels right of it, as [r, g, b].
async function colours_at(i) {
  const m = await page.evaluate((k) => bsqview.noteBox(k), i);
  const box = await roll_box();
  return page.$eval('#roll', (canvas, m, b) => {
    const ratio = canvas.width / canvas.clientWidth;
    const y = Math.round((m.y - b.top + m.height / 2) * ratio);
    const {data} = canvas.getContext('2d').getImageData(0, y, canvas.width, 1);
    const at = (x) => [...data.slice(4 * Math.round((x - b.left) * ratio)).subarray(0, 3)];
    return {at: at(m.x + m.width / 2), beside: at(m.x + m.width + 3)};
  }, m, box);
}

const saturated = ([r, g, b]) => Math.max(r, g, b) - Math.min(r, g, b) > 60;

test('a silent drum kit\'s marks are drawn faint; the mixer counts the roll\'s notes', async () => {
  await page.setViewport({width: 1280, height: 900});
  await choose_drums();
  // The builder's file: six keys on KBD TRACK, four drums a bar for six
  // bars on EXTRA TRACK 1, whose record is INT.
  const notes = await page.evaluate(() => bsqview.notes(0));
  const rows = await page.evaluate(() => bsqview.mixer());
  assert.deepEqual(
      rows.map((r) => [r.slot, r.channel, r.notes, r.audible]),
      [[0, 1, 6, true], [8, 10, 24, true]]);
  for (const row of rows) {
    assert.equal(notes.filter((n) => n.slot === row.slot).length, row.notes, row.name);
  }
  // The whole BSEQ in view: every note drawn, the silent track's faint.
  await page.focus('#roll-scroll');
  await page.keyboard.press('0');
  // The roll as drawn once the frames asked for have been.
  const drawn = async () => {
    await page.evaluate(
        () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const v = await page.evaluate(() => bsqview.view());
    return [v.drawn, v.faint];
  };
  assert.deepEqual(await drawn(), [30, 0]);
  await page.evaluate(() => bsqview.mute(8, true));
  assert.deepEqual(await drawn(), [30, 24]);
  await page.evaluate(() => bsqview.solo(8, true));
  assert.deepEqual(await drawn(), [30, 6]);  // soloed, the kit sounds though muted
  await page.evaluate(() => bsqview.solo(8, false));
  // Zoomed in: a muted kit's mark is a pale tint of its colour, neither its
  // colour nor the bare canvas beside it; the keys' bars keep theirs.
  for (let i = 0; i < 3; i++) {
    await page.keyboard.press('+');
  }
  const kick = notes.findIndex((n) => n.channel === 10 && n.pitch === 36 && n.start > 0);
  const key = notes.findIndex((n) => n.channel === 1 && n.start > 0);
  const muted = await colours_at(kick);
  assert.ok(!saturated(muted.at) && muted.at.join() !== muted.beside.join(), JSON.stringify(muted));
  assert.ok(saturated((await colours_at(key)).at));
  await page.evaluate(() => bsqview.mute(8, false));
  const sounding = await colours_at(kick);
  assert.ok(saturated(sounding.at), JSON.stringify(sounding));
  assert.deepEqual(sounding.beside, muted.beside);
});

// The x in the window of a tick of the roll as last drawn.
async function tick_x(tick) {
  const v = await page.evaluate(() => bsqview.view());
  const box = await roll_box();
  return box.left + v.keyboard + (tick - v.first) * v.scale;
}

// The player's ticks told, every 20 ms for `ms`.
async function ticks_for(ms) {
  return page.evaluate(
      (span) => new Promise((resolve) => {
        const ticks = [];
        const started = performance.now();
        const timer = setInterval(() => {
          ticks.push(bsqview.playback().tick);
          if (performance.now() - started > span) {
            clearInterval(timer);
            resolve(ticks);
          }
        }, 20);
      }),
      ms);
}

test('the ruler: a click on bar 2 plays from its start', async () => {
  await choose_drums();
  const {bars} = await page.evaluate(() => bsqview.view());
  assert.deepEqual(bars, [0, 384, 768, 1152, 1536, 1920]);
  const y = (await roll_box()).top + 7;
  await page.mouse.click((await tick_x(bars[1])) + 5, y);
  const started = await page.evaluate(() => bsqview.playback());
  assert.deepEqual([started.playing, started.tick], [true, bars[1]]);
  assert.equal(await page.evaluate(() => bsqview.loop()), null);
  const ticks = await ticks_for(400);
  // On from bar 2, never back before it.
  assert.ok(ticks.every((t) => t >= bars[1]), String(ticks));
  assert.ok(ticks[ticks.length - 1] > bars[1], String(ticks));
  await page.click('#stop');
  assert.equal((await page.evaluate(() => bsqview.playback())).playing, false);
  // A click on bar 5 plays from there.
  await page.mouse.click((await tick_x(bars[4])) + 30, y);
  assert.equal((await page.evaluate(() => bsqview.playback())).tick, bars[4]);
  await page.click('#stop');
});

test('the ruler: a drag over bars 2 to 3 loops them, round and round until stopped', async () => {
  await choose_drums();
  const {bars} = await page.evaluate(() => bsqview.view());
  const box = await roll_box();
  const y = box.top + 7;
  await page.mouse.move((await tick_x(bars[1])) + 10, y);
  await page.mouse.down();
  await page.mouse.move((await tick_x(bars[2])) + 40, y, {steps: 5});
  await page.mouse.up();
  assert.deepEqual(await page.evaluate(() => bsqview.loop()), {from: bars[1], to: bars[3]});
  assert.equal((await page.evaluate(() => bsqview.playback())).tick, bars[1]);
  // The loop on the ruler: its colour inside it, none outside.
  const ruler = await page.$eval('#roll', (canvas, xs, b) => {
    const ratio = canvas.width / canvas.clientWidth;
    const {data} = canvas.getContext('2d').getImageData(0, Math.round(3 * ratio), canvas.width, 1);
    return xs.map((x) => {
      const i = 4 * Math.round((x - b.left) * ratio);
      return [data[i], data[i + 1], data[i + 2]].join(',');
    });
  }, [await tick_x(bars[2] - 20), await tick_x(bars[3] + 20), await tick_x(bars[0] + 200)], box);
  assert.equal(ruler[0], '242,178,51');
  assert.ok(ruler.slice(1).every((c) => c !== '242,178,51'), ruler.join(' '));
  // At 240 BPM a bar is a second: within 3.5 s the cursor passes bar 4's
  // start only to come back to bar 2.
  const ticks = await ticks_for(3500);
  assert.ok(ticks.every((t) => t >= bars[1] && t <= bars[3]), String(ticks));
  const end = ticks.findIndex((t) => t > bars[3] - 100);
  assert.ok(end > 0, `never near bar 4: ${ticks}`);
  assert.ok(ticks.slice(end).some((t) => t < bars[2]), `not back in bar 2: ${ticks}`);
  const playing = await page.evaluate(() => bsqview.playback());
  // A lap's notes: four drums and one key in each of two bars.
  assert.ok(playing.playing && playing.scheduled > 10, JSON.stringify(playing));
  await page.focus('#roll-scroll');
  await page.keyboard.press('Space');
  assert.equal((await page.evaluate(() => bsqview.playback())).playing, false);
  // Play goes round the loop again; a click on the ruler ends it.
  await page.click('#play');
  assert.equal((await page.evaluate(() => bsqview.playback())).tick, bars[1]);
  await page.mouse.click((await tick_x(bars[0])) + 5, y);
  assert.equal(await page.evaluate(() => bsqview.loop()), null);
  assert.equal((await page.evaluate(() => bsqview.playback())).tick, 0);
  await page.click('#stop');
});

test('the first roll after the page loads: the dense file\'s, drawn', async () => {
  // A page of its own, whose code has run on no file yet.
  const fresh = await browser.newPage();
  try {
    fresh.on('request', (request) => requests.push(request.url()));
    await fresh.goto(page_url);
    await fresh.waitForFunction(() => document.body.dataset.core === 'ready');
    const file = path.join(scratch, 'full.bsq');
    if (!fs.existsSync(file)) {
      execFileSync(path.join(native, 'make_bench_files'), [scratch]);
    }
    await fresh.evaluate(() => {
      document.body.dataset.state = 'choosing';
    });
    await (await fresh.$('#file')).uploadFile(file);
    await fresh.waitForFunction(() => document.body.dataset.state === 'ready', {timeout: 30000});
    const timings = await fresh.evaluate(() => bsqview.timings());
    assert.ok(timings.roll > 0, JSON.stringify(timings));
    assert.ok((await fresh.evaluate(() => bsqview.notes(0))).length > 1000);
  } finally {
    await fresh.close();
  }
});

// ---- the window -----------------------------------------------------------

// The page's boxes that must not overlap, each with its id or text.
async function boxes() {
  return page.evaluate(() => {
    const picked = document.querySelectorAll(
        'header > *:not([hidden]), .take-out > *, .toolbar > *, #legend, #roll-scroll, #mixer, ' +
        '#divider, #listing, #hex-pane');
    return [...picked]
        .map((e) => {
          const r = e.getBoundingClientRect();
          return {
            name: e.id || e.textContent.trim().slice(0, 20),
            left: r.left,
            top: r.top,
            right: r.right,
            bottom: r.bottom
          };
        })
        .filter((b) => b.right > b.left && b.bottom > b.top);
  });
}

// The roll's height and the listing's, in pixels, less their scroll bars.
function pane_heights() {
  return page.evaluate(() => ({
                         roll: document.getElementById('roll-scroll').clientHeight,
                         listing: document.getElementById('listing').clientHeight,
                       }));
}

for (const [width, height] of [[800, 600], [1366, 768], [1920, 1080]]) {
  test(
      `at ${width}×${height}: nothing overlaps, the roll keeps 250 px, the listing 10 lines`,
      async () => {
        await page.setViewport({width, height});
        await choose(path.join(source, 'examples/demo.bsq'));
        // With the mixer open beside the roll.
        if (await page.$eval('#mixer', (m) => m.hidden)) {
          await page.click('#mixer-toggle');
        }
        // The file's name shows whole in the header.
        const name = await page.$eval('#file-name', (e) => [e.scrollWidth, e.clientWidth]);
        assert.ok(name[0] <= name[1], `the name needs ${name[0]} px, has ${name[1]}`);
        const all = await boxes();
        const inside = (a, b) =>
            a.left >= b.left && a.right <= b.right && a.top >= b.top && a.bottom <= b.bottom;
        for (const a of all) {
          assert.ok(
              a.left >= 0 && a.top >= 0 && a.right <= width && a.bottom <= height,
              `${a.name} is out of the window`);
          for (const b of all) {
            const overlap = a !== b && a.left < b.right - 0.5 && b.left < a.right - 0.5 &&
                a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
            assert.ok(!overlap || inside(a, b) || inside(b, a), `${a.name} over ${b.name}`);
          }
        }
        const panes =
            await page.evaluate(() => ({
                                  roll: document.getElementById('roll-scroll').clientHeight,
                                  listing: document.getElementById('listing').clientHeight,
                                }));
        assert.ok(panes.roll >= 250, `roll ${panes.roll} px`);
        assert.ok(panes.listing >= 10 * 16, `listing ${panes.listing} px`);
        // The divider, dragged all the way up, leaves the roll its least;
        // all the way down, the listing its least.
        for (const to of [0, height]) {
          const divider = await page.$eval('#divider', (d) => d.getBoundingClientRect().toJSON());
          await page.mouse.move(divider.left + 50, divider.top + 3);
          await page.mouse.down();
          await page.mouse.move(divider.left + 50, to, {steps: 4});
          await page.mouse.up();
          const after = await pane_heights();
          const least = to === 0 ? after.roll - 250 : after.listing - 160;
          assert.ok(least >= 0 && least <= 1, `dragged to ${to}: ${JSON.stringify(after)}`);
          assert.ok(after.roll >= 250 && after.listing >= 160, `dragged to ${to}`);
        }
        // And with the keyboard: the arrow keys move it.
        await page.focus('#divider');
        const rollHeight = () => page.$eval('#roll-scroll', (r) => r.clientHeight);
        const from = await rollHeight();
        await page.keyboard.press('ArrowUp');
        await page.keyboard.press('ArrowUp');
        assert.equal(await rollHeight(), Math.max(250, from - 32));
      });
}

test('choosing a BSEQ brings its part of the listing into view', async () => {
  await page.setViewport({width: 1280, height: 900});
  await choose(path.join(source, 'examples/demo.bsq'));
  const lines = (await page.evaluate(() => bsqview.listing())).split('\n');
  for (const n of ['1', '5', '0']) {
    await page.select('#bseq', n);
    const heading = lines.findIndex((l) => l.startsWith(`BSEQ ${n}  Track `));
    assert.ok(heading > 0);
    const [first, count] =
        await page.$eval('#listing', (l) => [l.scrollTop / 16, l.clientHeight / 16]);
    assert.ok(
        heading >= first && heading < first + count,
        `BSEQ ${n}: line ${heading}, in view ${first}+${count}`);
  }
});

test('the page stays under 400 KB', () => {
  const size = fs.statSync(page_path).size;
  console.log(`the page: ${size} bytes`);
  assert.ok(size < 400 * 1024, `${size} bytes`);
});

test('nothing leaves the page, and nothing fails in it', async () => {
  // The page itself, and the core's WebAssembly from a data: URL in it;
  // the files it saves are no requests.
  assert.deepEqual(
      requests.filter(
          (url) => url !== page_url && !url.startsWith('data:application/octet-stream;base64,')),
      []);
  assert.deepEqual(page_errors, []);
});
