// Takes docs/bsqview.png: the page with the example open, a note clicked.
//   node screenshot.js PAGE EXAMPLE OUTPUT   (from the web build's tests-web)
'use strict';

const path = require('node:path');
const {pathToFileURL} = require('node:url');
const puppeteer = require('puppeteer-core');

async function main() {
  const [page_path, example, output] = process.argv.slice(2).map((p) => path.resolve(p));
  const browser = await puppeteer.launch({
    executablePath: process.env.BSQVIEW_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox'],
    defaultViewport: {width: 1200, height: 760},
  });
  try {
    const page = await browser.newPage();
    await page.goto(pathToFileURL(page_path).href);
    await page.waitForFunction(() => document.body.dataset.core === 'ready');
    const input = await page.$('#file');
    await input.uploadFile(example);
    await page.waitForFunction(() => document.body.dataset.state === 'ready');
    for (let i = 0; i < 4; i++) {
      await page.click('#zoom-in');
    }
    const box = await page.evaluate(() => bsqview.noteBox(2));
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.screenshot({path: output});
  } finally {
    await browser.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
