// The page's modules that know no page, under node --test: the sorted
// search that every lookup of the page goes through.
//
//   node --test page_test.mjs   with BSQVIEW_SOURCE set
import assert from 'node:assert/strict';
import path from 'node:path';
import {test} from 'node:test';
import {pathToFileURL} from 'node:url';

const source = path.resolve(process.env.BSQVIEW_SOURCE || '../..');
const module = (name) => import(pathToFileURL(path.join(source, 'web', name)).href);
const {firstFailing, lastAtOrBefore} = await module('sorted.js');
const {shorten} = await module('roll_layout.js');

// ---- the sorted search ----------------------------------------------------

test('lastAtOrBefore: the last at or before the value, among equal ones too', () => {
  const arrays = [
    [],
    [5],
    [3, 3, 3],
    [0, 1, 1, 2, 2, 2, 7, 9, 9],
    new Uint32Array([10, 20, 30, 40]),
    new Float64Array([-2.5, -1, 0.5, 0.5, 4]),
  ];
  for (const array of arrays) {
    const values = [...array].flatMap((v) => [v - 0.5, v, v + 0.5]).concat([-100, 100]);
    for (const value of values) {
      let expected = -1;
      array.forEach((v, i) => {
        if (v <= value) {
          expected = i;
        }
      });
      assert.equal(lastAtOrBefore(array, value), expected, `${[...array]} at ${value}`);
    }
  }
});

test('lastAtOrBefore: only the first `count` of the array are looked at', () => {
  const array = new Uint32Array([0, 16, 32, 48, 64, 0, 0]);  // a buffer's unused end
  assert.equal(lastAtOrBefore(array, 64, 5), 4);
  assert.equal(lastAtOrBefore(array, 1000, 5), 4);
  assert.equal(lastAtOrBefore(array, 47, 5), 2);
  assert.equal(lastAtOrBefore(array, 48, 4), 3);
  assert.equal(lastAtOrBefore(array, 48, 3), 2);
  assert.equal(lastAtOrBefore(array, 5, 0), -1);
});

test('firstFailing: the first of the range where the test fails, in log2 of its length', () => {
  // from, to, where the test starts failing -> the index found
  const cases = [
    [0, 0, 0, 0],
    [0, 1, 0, 0],
    [0, 1, 1, 1],
    [0, 10, 4, 4],
    [0, 10, 10, 10],
    [0, 10, 0, 0],
    [3, 9, 5, 5],
    [3, 9, 1, 3],   // fails before the range: its start
    [3, 9, 20, 9],  // holds past it: its end
    [7, 7, 0, 7],
  ];
  for (const [from, to, fails, found] of cases) {
    const asked = [];
    const holds = (i) => {
      asked.push(i);
      return i < fails;
    };
    assert.equal(firstFailing(from, to, holds), found, `[${from}, ${to}) failing at ${fails}`);
    assert.ok(asked.every((i) => i >= from && i < to), `asked ${asked} outside [${from}, ${to})`);
  }
  for (const length of [1, 2, 3, 1000, 1 << 20]) {
    let asked = 0;
    firstFailing(0, length, (i) => {
      asked++;
      return i < length / 3;
    });
    assert.ok(asked <= Math.ceil(Math.log2(length + 1)), `${asked} asked of ${length}`);
  }
});

test('shorten: the longest start that fits with its ellipsis, spaces before it dropped', () => {
  const measure = (text) => 6 * text.length;  // the ellipsis too: 6 px
  const text = 'abcdefghij';
  assert.equal(shorten(text, 60, measure), text);  // whole, exactly at its width
  assert.equal(shorten(text, 59, measure), 'abcdefgh\u2026');
  for (let kept = 1; kept < text.length - 1; kept++) {
    const width = 6 * (kept + 1);
    assert.equal(shorten(text, width, measure), text.slice(0, kept) + '\u2026', `${width} px`);
    assert.equal(
        shorten(text, width - 1, measure), kept > 1 ? text.slice(0, kept - 1) + '\u2026' : '',
        `${width - 1} px`);
  }
  assert.equal(shorten(text, 6, measure), '');  // the ellipsis alone fills it
  assert.equal(shorten('ab   cdef', 30, measure), 'ab\u2026');
  assert.equal(shorten('ab   cdef', 47, measure), 'ab   c\u2026');
});
