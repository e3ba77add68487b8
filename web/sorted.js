// Halving a sorted range: the one search by which the page finds a line of
// the listing, the notes and the bars in view, a lane's labels, a tick on
// the tempo map and the longest start of a label that fits.

// The first i in [from, to) at which `holds(i)` is false, for a test that
// holds up to some i and fails from there on; `to` when it holds at each.
export function firstFailing(from, to, holds) {
  let low = from;
  let high = to;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (holds(mid)) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

// The last i below `count` with array[i] <= value, in an ascending array;
// -1 when none.
export function lastAtOrBefore(array, value, count = array.length) {
  return firstFailing(0, count, (i) => array[i] <= value) - 1;
}
