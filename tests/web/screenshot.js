// Takes the pictures of the page with the example open, for docs/page.md (and the README):
//   DIR/bsqview.png          at 1366×768, zoomed in, a note clicked
//   DIR/bsqview-800x600.png  at 800×600, as it opens, the whole BSEQ in view
//   DIR/bsqview-mixer.png    at 1366×768, the mixer open beside the roll,
//                            CHORDS muted and so drawn faint
//   node screenshot.js PAGE EXAMPLE DIR [--large]   (from the web build's tests-web)
// and with --large also, for a look at the largest window,
//   DIR/bsqview-1920x1080.png at 1920×1080, as it opens, the mixer open
'use strict';

const path = require('node:path');
const {pathToFileURL} = require('node:url');
const puppeteer = require('puppeteer-core');

async function opened(browser, page_path, example, width, height) {
  const page = await browser.newPage();
  await page.setViewport({width, height});
  await page.goto(pathToFileURL(page_path).href);
  await page.waitForFunction(() => document.body.dataset.core === 'ready');
  const input = await page.$('#file');
  await input.uploadFile(example);
  await page.waitForFunction(() => document.body.dataset.state === 'ready');
  return page;
}

async function main() {
  const large = process.argv.includes('--large');
  const [page_path, example, dir] =
      process.argv.slice(2).filter((a) => a !== '--large').map((p) => path.resolve(p));
  const browser = await puppeteer.launch({
    executablePath: process.env.BSQVIEW_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox'],
  });
  try {
    const wide = await opened(browser, page_path, example, 1366, 768);
    await wide.focus('#roll-scroll');
    for (let i = 0; i < 3; i++) {
      await wide.keyboard.press('+');
    }
    const box = await wide.evaluate(() => bsqview.noteBox(2));
    await wide.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await wide.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await wide.screenshot({path: path.join(dir, 'bsqview.png')});
    const small = await opened(browser, page_path, example, 800, 600);
    await small.screenshot({path: path.join(dir, 'bsqview-800x600.png')});
    const mixed = await opened(browser, page_path, example, 1366, 768);
    await mixed.click('#mixer-toggle');
    const rows = await mixed.evaluate(() => bsqview.mixer());
    const muted = rows[rows.length - 1];  // CHORDS
    await mixed.click(`#mute-${muted.slot}`);
    await mixed.mouse.move(0, 0);
    await mixed.screenshot({path: path.join(dir, 'bsqview-mixer.png')});
    if (large) {
      const big = await opened(browser, page_path, example, 1920, 1080);
      await big.click('#mixer-toggle');
      await big.mouse.move(0, 0);
      await big.screenshot({path: path.join(dir, 'bsqview-1920x1080.png')});
    }
  } finally {
    await browser.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
