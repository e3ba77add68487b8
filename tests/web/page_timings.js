// How long bsqview.html takes on the dense 1 MiB file of make_bench_files, in
// Debian's Chromium: a measurement, printed with the page's goals beside it,
// that fails only when the page cannot be measured. The browser tests
// (bsqview_test.js) test what the page shows, not how fast.
//
//   node page_timings.js   with BSQVIEW_PAGE and BSQVIEW_NATIVE set, as for
//   bsqview_test.js (cmake --build build-web --target page_timings)
'use strict';

const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {pathToFileURL} = require('node:url');
const puppeteer = require('puppeteer-core');

const page_url = pathToFileURL(path.resolve(process.env.BSQVIEW_PAGE)).href;
const native = path.resolve(process.env.BSQVIEW_NATIVE);
const chromium = process.env.BSQVIEW_CHROMIUM || '/usr/bin/chromium';

// A page of its own, its core loaded, whose code has run on no file yet;
// `loaded` is the milliseconds from its navigation to its core ready (its
// WebAssembly unpacked, compiled and started).
async function fresh_page(browser) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    new MutationObserver((changes, observer) => {
      if (document.body && document.body.dataset.core === 'ready') {
        window.coreReadyAt = performance.now();
        observer.disconnect();
      }
    }).observe(document, {subtree: true, attributes: true, attributeFilter: ['data-core']});
  });
  await page.goto(page_url);
  await page.waitForFunction(() => document.body.dataset.core === 'ready');
  page.loaded = await page.evaluate(() => window.coreReadyAt);
  return page;
}

// Chooses the file through the page's file input, as a user does; yields
// the milliseconds until the page has shown it.
async function choose(page, file) {
  await page.evaluate(() => {
    document.body.dataset.state = 'choosing';
  });
  const input = await page.$('#file');
  const started = Date.now();
  await input.uploadFile(file);
  await page.waitForFunction(() => document.body.dataset.state === 'ready', {timeout: 60000});
  return Date.now() - started;
}

function report(what, ms, goal) {
  const verdict = ms <= goal ? 'within' : 'OVER';
  console.log(`${what}: ${ms.toFixed(0)} ms (${verdict} the goal of ${goal} ms)`);
}

async function main() {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'bsqview-timings-'));
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ['--no-sandbox', '--window-size=1280,900'],
    defaultViewport: {width: 1280, height: 900},
  });
  try {
    execFileSync(path.join(native, 'make_bench_files'), [scratch]);
    const file = path.join(scratch, 'full.bsq');

    // The page loaded, the median of five.
    const loads = [];
    for (let i = 0; i < 5; i++) {
      const page = await fresh_page(browser);
      loads.push(page.loaded);
      await page.close();
    }
    loads.sort((a, b) => a - b);
    report('the page loaded, its core ready (median of 5)', loads[2], 500);

    // The first roll after the page loads.
    const first = await fresh_page(browser);
    const took = await choose(first, file);
    const timings = await first.evaluate(() => bsqview.timings());
    report('dense file, from choosing to shown', took, 2000);
    report('dense file, its listing shown after choosing', timings.listing, 500);
    report('dense file, the first roll after the page loads', timings.roll, 200);

    // The densest BSEQ, not shown yet, made and drawn anew.
    const counts = [];
    for (let n = 0; n < 10; n++) {
      counts.push(await first.evaluate((k) => bsqview.notes(k).length, n));
    }
    await choose(first, file);
    const densest = counts.indexOf(Math.max(...counts));
    await first.evaluate((k) => bsqview.show(k === 0 ? 1 : 0), densest);
    await first.evaluate((k) => bsqview.show(k), densest);
    const shown = await first.evaluate(() => bsqview.timings().show);
    report(`dense file, BSEQ ${densest} (${counts[densest]} notes) made and drawn`, shown, 200);
  } finally {
    await browser.close();
    fs.rmSync(scratch, {recursive: true, force: true});
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
