// The page's hex view and its names file, in Debian's Chromium: what owns a
// byte of the example (window.bsqview.owner), worked out by hand from
// docs/format.md and the example's listing (examples/demo.txt); a names file
// read as the tools read it, and a bad one refused with its lines; the pane
// at three window sizes, its clicks both ways and its keys.
//
//   node --test hex_test.js   with BSQVIEW_PAGE, BSQVIEW_NATIVE and BSQVIEW_SOURCE set
'use strict';

const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {pathToFileURL} = require('node:url');
const puppeteer = require('puppeteer-core');

const page_url = pathToFileURL(path.resolve(process.env.BSQVIEW_PAGE)).href;
const native = path.resolve(process.env.BSQVIEW_NATIVE);
const source = path.resolve(process.env.BSQVIEW_SOURCE);
const chromium = process.env.BSQVIEW_CHROMIUM || '/usr/bin/chromium';
const demo_path = path.join(source, 'examples/demo.bsq');
const demo = fs.readFileSync(demo_path);

let browser;
let page;
let scratch;
const page_errors = [];

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'bsqview-hex-'));
  browser =
      await puppeteer.launch({executablePath: chromium, headless: true, args: ['--no-sandbox']});
  page = await browser.newPage();
  await page.setViewport({width: 1280, height: 900});
  page.on('pageerror', (error) => page_errors.push(String(error)));
  await page.goto(page_url);
  await page.waitForFunction(() => document.body.dataset.core === 'ready');
});

after(async () => {
  await browser?.close();
  fs.rmSync(scratch, {recursive: true, force: true});
});

async function choose(file) {
  await page.evaluate(() => {
    document.body.dataset.state = 'choosing';
  });
  await (await page.$('#file')).uploadFile(file);
  await page.waitForFunction(() => document.body.dataset.state === 'ready', {timeout: 30000});
}

const owner = (offset) => page.evaluate((o) => bsqview.owner(o), offset);
const word = (at) => demo[at] | demo[at + 1] << 8;

// The example's bytes by their owners: the header of 16 bytes, BSEQ n's
// parameter block at 16 + 195n, the directory at 1966, the events from 2308
// (0x904), where BSEQ 0's KBD TRACK lists 13 events up to END TRACK at
// 0x934 and its CTRL TRACK starts at 0x944.
const cases = [
  [0, {region: 'header', field: 'magic', offset: 0, size: 4, mask: 255}],
  [5, {region: 'header', not_interpreted: true, offset: 5, size: 1, value: demo[5]}],
  [16, {region: 'params', bseq: 0, field: 'name', offset: 16, size: 10, mask: 255}],
  // Block byte 16: the tempo, shown 120 in the listing.
  [
    32, {
      region: 'params',
      bseq: 0,
      field: 'tempo',
      offset: 32,
      size: 1,
      mask: 255,
      value: demo[32],
      text: '120',
      label: 'Tempo',
    }
  ],
  // The arrangement word, block bytes 10 and 11, asked by its second byte.
  [
    27, {
      region: 'params',
      bseq: 0,
      field: 'arrangement',
      offset: 26,
      size: 2,
      mask: 255,
      value: word(26),
      text: 'A16',
      label: 'Arrangement',
    }
  ],
  // Block byte 32: dynamic_velocity reads bit 0 alone.
  [
    48, {
      region: 'params',
      bseq: 0,
      field: 'dynamic_velocity',
      offset: 48,
      size: 1,
      mask: 1,
      value: demo[48],
      text: 'ON ',
      label: 'DynamicVelocity:',
      unread_mask: 254
    }
  ],
  // Block byte 33: the first that no field reads.
  [49, {region: 'params', bseq: 0, not_interpreted: true, offset: 49, size: 1, value: demo[49]}],
  // BSEQ 1's TRACK 2 CONTROL DATA: record 1 at block byte 46 + 15, its volume at 2.
  [
    16 + 195 + 46 + 15 + 2, {
      region: 'params',
      bseq: 1,
      record: 'track_control',
      index: 1,
      field: 'volume',
      offset: 16 + 195 + 63,
      size: 1,
      mask: 255,
      value: 70,
      text: '70',
      label: 'Volume:',
    }
  ],
  // Block byte 194, BSEQ 9's last: not interpreted; the next byte is the directory's.
  [
    1965,
    {region: 'params', bseq: 9, not_interpreted: true, offset: 1965, size: 1, value: demo[1965]}
  ],
  [1966, {region: 'directory', bseq: 0, track: 0, offset: 1966, size: 2, value: word(1966)}],
  // Word 17: BSEQ 1's track 0, asked by its second byte.
  [2001, {region: 'directory', bseq: 1, track: 0, offset: 2000, size: 2, value: word(2000)}],
  // Word 170, the last, which no track has.
  [2307, {region: 'directory', offset: 2306, size: 2, value: word(2306)}],
  [0x904, {region: 'event', bseq: 0, track: 0, event: 0, kind: 'note', offset: 0x904, size: 4}],
  [0x917, {region: 'event', bseq: 0, track: 0, event: 4, kind: 'bend', offset: 0x914, size: 4}],
  [0x930, {region: 'event', bseq: 0, track: 0, event: 11, kind: 'unknown', offset: 0x930, size: 4}],
  [
    0x937,
    {region: 'event', bseq: 0, track: 0, event: 12, kind: 'end_track', offset: 0x934, size: 4}
  ],
  // After END TRACK, before the CTRL TRACK.
  [0x938, {region: 'after', bseq: 0, track: 0, offset: 0x938}],
  [0x943, {region: 'after', bseq: 0, track: 0, offset: 0x943}],
  [0x944, {region: 'event', bseq: 0, track: 1, event: 0, kind: 'setting', offset: 0x944, size: 4}],
  [demo.length, null],
];

test('what owns a byte of the example, worked out by hand', async () => {
  await choose(demo_path);
  for (const [offset, expected] of cases) {
    assert.deepEqual(await owner(offset), expected, `offset ${offset}`);
  }
  // The tints the pane draws: one class for every byte of an owner.
  const classes = await page.evaluate(async () => {
    const tints = [];
    for (const at of [0, 3, 4, 16, 32, 49, 1966, 2307, 0x904, 0x938]) {
      document.getElementById('hex').scrollTop = Math.floor(at / 16) * 16;
      await new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn)));
      tints.push(document.querySelector(`#hex-rows span[data-at="${at}"]`).className);
    }
    return tints;
  });
  assert.deepEqual(classes, ['o1', 'o1', 'o3', 'o2', 'o2', 'o3', 'o5', 'o5', 'o7', 'o6']);
});

test('Load names: a named byte is owned by its name; a bad file is refused', async () => {
  await choose(demo_path);
  const names = fs.readFileSync(path.join(source, 'examples/names.txt'), 'utf8');
  assert.deepEqual(await page.evaluate((t) => bsqview.names(t, 'names.txt'), names), []);
  // params 38.6 fill_in: block byte 38 of BSEQ 0, bit 6.
  const fill = demo[16 + 38] >> 6 & 1;
  const fill_in = {
    region: 'params',
    bseq: 0,
    field: 'fill_in',
    named: true,
    offset: 54,
    size: 1,
    mask: 64,
    value: fill,
    text: ['OFF', 'ON'][fill]
  };
  assert.deepEqual(await owner(54), fill_in);
  // params 33-34 unknown_word, asked in BSEQ 2 by its second byte; header 4-7 file_stamp.
  const at = 16 + 2 * 195 + 33;
  assert.deepEqual(await owner(at + 1), {
    region: 'params',
    bseq: 2,
    field: 'unknown_word',
    named: true,
    offset: at,
    size: 2,
    mask: 255,
    value: word(at)
  });
  assert.deepEqual(await owner(6), {
    region: 'header',
    field: 'file_stamp',
    named: true,
    offset: 4,
    size: 4,
    mask: 255,
    value: demo.readUInt32LE(4)
  });
  // Still block byte 16's tempo: a name is of bytes no field reads.
  assert.equal((await owner(32)).field, 'tempo');
  assert.equal(await page.$eval('#hex-rows span[data-at="54"]', (e) => e.className), 'o4');

  // A names file that names the tempo: refused, its line told, the names in use kept.
  const bad = 'header 4 stamp\nparams 33 first\nparams 16 speed\n';
  const told = ['bad.txt:3: params 16 is the tempo'];
  assert.deepEqual(await page.evaluate((t) => bsqview.names(t, 'bad.txt'), bad), told);
  assert.equal(
      await page.$eval('#message', (e) => e.textContent),
      `${told[0]}\nbad.txt: not used; the names of names.txt stay in use`);
  assert.deepEqual(await owner(54), fill_in);
  // Through the button's file input, as a user loads one.
  fs.writeFileSync(path.join(scratch, 'bad.txt'), bad);
  await page.$eval('#message', (e) => {
    e.textContent = '';
  });
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#load-names')]);
  await chooser.accept([path.join(scratch, 'bad.txt')]);
  await page.waitForFunction(
      () => document.getElementById('message').textContent.includes('bad.txt:3'));
  assert.deepEqual(await owner(54), fill_in);
  // An empty text names nothing: the byte is not interpreted again.
  assert.deepEqual(await page.evaluate(() => bsqview.names('', 'NAMES')), []);
  assert.equal((await owner(54)).not_interpreted, true);
  assert.equal(await page.$eval('#message', (e) => e.hidden), true);
});

test('a click on a byte goes to its line; a click on a line selects its bytes', async () => {
  await choose(demo_path);
  // The first event's line, then the bytes of the event three lines below it.
  const line = await page.evaluate(() => {
    const lines = bsqview.listing().split('\n');
    return lines.findIndex((l) => l.startsWith('0904:'));
  });
  await page.evaluate((i) => {
    document.getElementById('listing').scrollTop = i * 16;
  }, line);
  await page.waitForSelector(`#listing-lines div[data-line="${line + 3}"]`);
  await page.click(`#listing-lines div[data-line="${line + 3}"]`);
  const selected =
      await page.$$eval('#hex-rows span.sel', (s) => s.map((e) => Number(e.dataset.at)));
  assert.deepEqual(selected, [0x910, 0x911, 0x912, 0x913]);
  assert.match(
      await page.$eval('#hex-owner', (e) => e.textContent),
      /^000910 event BSEQ 0 track 0: event 3: note$/);

  // A click on byte 0x92A (a controller event's third byte) highlights its line, 0928.
  await page.click('#hex-rows span[data-at="2346"]');
  const hit = await page.$eval('#listing-lines div.hit', (e) => e.textContent);
  assert.match(hit, /^0928: /);
  const again = await page.$$eval('#hex-rows span.sel', (s) => s.map((e) => Number(e.dataset.at)));
  assert.deepEqual(again, [0x928, 0x929, 0x92a, 0x92b]);
  // A field's byte goes to its line in its BSEQ's block, a record's to its
  // record's lines, a directory word to its BSEQ's row, the magic to the title.
  const line_of = async (at) => {
    await page.$eval('#hex', async (e, row) => {
      e.scrollTop = row * 16;
      await new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn)));
    }, Math.floor(at / 16));
    await page.waitForSelector(`#hex-rows span[data-at="${at}"]`);
    await page.click(`#hex-rows span[data-at="${at}"]`);
    return page.$eval('#listing-lines div.hit', (e) => e.textContent);
  };
  assert.match(await line_of(32), /^Tempo 120 /);
  assert.match(await line_of(16 + 46 + 15 + 2), /^Program:A21  Volume:90 /);
  assert.match(await line_of(16 + 195 + 22), /^KBD2   Program: A11  Octave: -127/);
  assert.match(await line_of(16 + 46 + 15 * 7 + 13), /^Channel:7 Velocity:1-127 Keys:C5-C3$/);
  assert.match(await line_of(1966 + 2 * 34 + 1), /^BSEQ2( +-){17} *$/);
  assert.match(await line_of(2), /^KORG BACKINGSEQUENCE file /);
  // Hovering names the owner, its value and its text.
  await page.$eval('#hex', (e) => {
    e.scrollTop = 0;
  });
  await page.waitForSelector('#hex-rows span[data-at="32"]');
  await page.hover('#hex-rows span[data-at="32"]');
  assert.equal(
      await page.$eval('#hex-owner', (e) => e.textContent),
      `000020 params BSEQ 0: tempo = ${demo[32]} (120)`);
  assert.deepEqual(page_errors, []);
});

test(
    'the keyboard: Tab reaches the bytes, the arrows move the byte, Enter goes to its line',
    async () => {
      await choose(demo_path);
      await page.mouse.move(0, 0);  // what the pointer is on is told in place of the selected byte
      await page.focus('#listing');
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'hex');
      await page.keyboard.press('ArrowRight');
      assert.deepEqual(
          await page.evaluate(
              () => [...document.querySelectorAll('#hex-rows span.sel')].map((e) => e.dataset.at)),
          ['1']);
      await page.keyboard.press('End');
      const last = String(demo.length - 1);
      assert.deepEqual(
          await page.$$eval('#hex-rows span.sel', (s) => s.map((e) => e.dataset.at)), [last]);
      // Home, three rows down: block byte 32 of BSEQ 0, dynamic_velocity; then right: byte 33.
      await page.keyboard.press('Home');
      for (let i = 0; i < 3; i++) {
        await page.keyboard.press('ArrowDown');
      }
      assert.match(
          await page.$eval('#hex-owner', (e) => e.textContent),
          /^000030 params BSEQ 0: dynamic_velocity = /);
      await page.keyboard.press('ArrowRight');
      assert.match(
          await page.$eval('#hex-owner', (e) => e.textContent),
          /^000031 params BSEQ 0: not interpreted = /);
      // From the last byte, 2595, eighteen rows up is 2307, the directory's last; then the first
      // event.
      await page.keyboard.press('End');
      for (let i = 0; i < 18; i++) {
        await page.keyboard.press('ArrowUp');
      }
      await page.keyboard.press('ArrowRight');
      assert.match(
          await page.$eval('#hex-owner', (e) => e.textContent),
          /^000904 event BSEQ 0 track 0: event 0: note$/);
      await page.keyboard.press('Enter');
      assert.match(await page.$eval('#listing-lines div.hit', (e) => e.textContent), /^0904: /);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'hex');
    });

for (const [width, height] of [[800, 600], [1366, 768], [1920, 1080]]) {
  test(
      `at ${width}×${height}: the bytes beside the listing, whole rows, nothing over them`,
      async () => {
        await page.setViewport({width, height});
        await choose(demo_path);
        const box = await page.evaluate(() => {
          const r = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
          const row = document.querySelector('#hex-rows div');
          const hex = document.getElementById('hex');
          return {
            listing: r('listing'),
            hex: r('hex-pane'),
            pane: r('listing-pane'),
            row: row.scrollWidth,
            width: hex.clientWidth,
            rows: document.querySelectorAll('#hex-rows div').length,
            inView: Math.ceil(hex.clientHeight / 16)
          };
        });
        assert.ok(box.listing.right <= box.hex.left + 0.5, 'the listing runs into the bytes');
        assert.ok(box.hex.right <= width + 0.5 && box.hex.bottom <= height + 0.5);
        assert.ok(box.hex.top >= box.pane.top && box.hex.bottom <= box.pane.bottom + 0.5);
        assert.ok(
            box.listing.right - box.listing.left >= 300,
            `listing ${box.listing.right - box.listing.left} px`);
        // A row's offset and sixteen bytes fit the pane's width: no scroll sideways.
        assert.ok(box.row <= box.width, `a row needs ${box.row} px, has ${box.width}`);
        // Only the rows in view, and a few about them, are drawn.
        assert.ok(
            box.rows >= Math.min(box.inView, Math.ceil(demo.length / 16)) &&
                box.rows <= box.inView + 12,
            `${box.rows} rows drawn, ${box.inView} in view`);
        await page.screenshot({path: path.join(scratch, `hex-${width}x${height}.png`)});
        if (process.env.BSQVIEW_SHOTS) {
          fs.copyFileSync(
              path.join(scratch, `hex-${width}x${height}.png`),
              path.join(process.env.BSQVIEW_SHOTS, `hex-${width}x${height}.png`));
        }
      });
}

test('the dense 1 MiB file: its bytes drawn where seen, a byte deep in it owned', async () => {
  await page.setViewport({width: 1280, height: 900});
  execFileSync(path.join(native, 'make_bench_files'), [scratch]);
  await choose(path.join(scratch, 'full.bsq'));
  const rows = await page.$$eval('#hex-rows div', (r) => r.length);
  assert.ok(rows > 10 && rows < 80, `${rows} rows drawn`);
  const size = fs.statSync(path.join(scratch, 'full.bsq')).size;
  await page.evaluate((s) => {
    document.getElementById('hex').scrollTop = Math.floor((s - 1) / 16) * 16;
  }, size);
  await page.waitForSelector(`#hex-rows span[data-at="${size - 1}"]`);
  assert.ok(await owner(size - 1));
  assert.equal(await owner(size), null);
  assert.deepEqual(page_errors, []);
});
