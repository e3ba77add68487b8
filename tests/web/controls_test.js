// bsqview.html's controls that only a user reaches, in Debian's Chromium:
// Load map... through its file chooser and No map, held to bsq2mid -m's
// files; Home, stopped and playing; and the list of keys from the header's
// ? button.
//
//   node --test controls_test.js   with BSQVIEW_PAGE, BSQVIEW_NATIVE (the
//   folder of the native bsq2mid) and BSQVIEW_SOURCE set
'use strict';

const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {spawnSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {pathToFileURL} = require('node:url');
const puppeteer = require('puppeteer-core');

const page_path = path.resolve(process.env.BSQVIEW_PAGE);
const native = path.resolve(process.env.BSQVIEW_NATIVE);
const source = path.resolve(process.env.BSQVIEW_SOURCE);
const chromium = process.env.BSQVIEW_CHROMIUM || '/usr/bin/chromium';

let browser;
let page;
let scratch;
let example;
const page_errors = [];

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'bsqview-controls-'));
  example = path.join(scratch, 'demo.bsq');
  fs.copyFileSync(path.join(source, 'examples/demo.bsq'), example);
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
    defaultViewport: {width: 1366, height: 768},
  });
  page = await browser.newPage();
  page.on('pageerror', (error) => page_errors.push(String(error)));
  await page.goto(pathToFileURL(page_path).href);
  await page.waitForFunction(() => document.body.dataset.core === 'ready');
  await page.evaluate(() => {
    document.body.dataset.state = 'choosing';
  });
  await (await page.$('#file')).uploadFile(example);
  await page.waitForFunction(() => document.body.dataset.state === 'ready');
});

after(async () => {
  await browser?.close();
  fs.rmSync(scratch, {recursive: true, force: true});
});

// bsq2mid's file for BSEQ 0 of the example, with `args` before the rest.
function bsq2mid(args) {
  const run = spawnSync(
      path.join(native, 'bsq2mid'), [...args, '-b', '0', '-o', '-', 'demo.bsq'], {cwd: scratch});
  return {out: run.stdout, err: String(run.stderr), status: run.status};
}

const shown_midi = async () => Buffer.from(await page.evaluate(() => [...bsqview.midi(0)]));

// Chooses `file` in the chooser that a click on `button` opens.
async function choose_through(button, file) {
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click(button)]);
  await chooser.accept([file]);
}

const map_head = () => page.evaluate(() => ({
                                       name: document.getElementById('map-name').textContent,
                                       off: document.getElementById('no-map').disabled,
                                       message: document.getElementById('message').hidden ?
                                           '' :
                                           document.getElementById('message').textContent,
                                     }));

test(
    'Load map... reads the map chosen as bsq2mid -m does; No map goes back to the rule',
    async () => {
      const kit = path.join(scratch, 'kit.map');
      fs.writeFileSync(kit, 'B12 49 0 3\nDr1 drums\n');
      const bad = path.join(scratch, 'bad.map');
      fs.writeFileSync(bad, 'B23 129\nQ12 5\n');
      const plain = bsq2mid([]);
      const mapped = bsq2mid(['-m', 'kit.map']);
      assert.equal(mapped.status, 0);
      assert.ok(!mapped.out.equals(plain.out), 'the map changes nothing in BSEQ 0');
      const refused = bsq2mid(['-m', 'bad.map']);
      assert.equal(refused.status, 2);

      await choose_through('#load-map', kit);
      await page.waitForFunction(
          () => document.getElementById('map-name').textContent !== 'No map: the default rule');
      assert.deepEqual(await map_head(), {name: 'Map: kit.map', off: false, message: ''});
      assert.ok((await shown_midi()).equals(mapped.out));

      await choose_through('#load-map', bad);
      await page.waitForFunction(() => !document.getElementById('message').hidden);
      assert.deepEqual(await map_head(), {
        name: 'Map: kit.map',
        off: false,
        message: `${refused.err}bad.map: not used; the map kit.map stays in use`,
      });
      assert.ok((await shown_midi()).equals(mapped.out));

      // No map is in the mixer's panel.
      await page.click('#mixer-toggle');
      await page.click('#no-map');
      await page.waitForFunction(() => document.getElementById('no-map').disabled);
      assert.deepEqual(
          await map_head(), {name: 'No map: the default rule', off: true, message: ''});
      assert.ok((await shown_midi()).equals(plain.out));
    });

test(
    'Home: stopped, the roll back to its start; playing, played again from the start', async () => {
      await page.evaluate(() => bsqview.show(0));
      await page.click('#zoom-in');
      await page.click('#zoom-in');
      await page.click('#zoom-in');
      const scrolled = await page.evaluate(() => {
        const roll = document.getElementById('roll-scroll');
        roll.scrollLeft = 300;
        document.activeElement.blur();
        return roll.scrollLeft;
      });
      assert.ok(scrolled > 0, `${scrolled}`);
      await page.keyboard.press('Home');
      assert.equal(await page.$eval('#roll-scroll', (r) => r.scrollLeft), 0);
      assert.equal((await page.evaluate(() => bsqview.playback())).playing, false);

      await page.click('#play');
      await page.waitForFunction(() => bsqview.playback().tick > 48, {timeout: 10000});
      await page.evaluate(() => document.activeElement.blur());
      const played = await page.evaluate(() => bsqview.playback());
      await page.keyboard.press('Home');
      const again = await page.evaluate(() => bsqview.playback());
      assert.equal(again.playing, true);
      assert.ok(again.tick < played.tick, `${again.tick} after ${played.tick}`);
      assert.ok(again.scheduled <= played.scheduled, 'the count starts again with the play');
      await page.click('#stop');
      assert.equal((await page.evaluate(() => bsqview.playback())).playing, false);
      assert.deepEqual(
          await page.evaluate(
              () =>
                  [document.getElementById('play').disabled,
                   document.getElementById('stop').disabled]),
          [false, true]);
    });

test('the header\'s ? button lists the keys; Close closes the list', async () => {
  assert.equal(await page.$eval('#keys', (d) => d.open), false);
  await page.click('#help');
  assert.equal(await page.$eval('#keys', (d) => d.open), true);
  const listed = await page.$$eval('#keys-list kbd', (keys) => keys.map((k) => k.textContent));
  assert.deepEqual(listed, ['Space', 'Home', '+', '\u2212', '0', '[', ']', '/', '?']);
  await page.click('#keys-close');
  assert.equal(await page.$eval('#keys', (d) => d.open), false);
});

test('nothing fails in the page', () => {
  assert.deepEqual(page_errors, []);
});
