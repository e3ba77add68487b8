// The split between the roll and the listing: the roll's height, kept
// within what leaves each pane its least.

// The roll pane's height for `wanted` pixels out of `available`, at least
// `leastRoll` and leaving the listing pane at least `leastListing`; when
// both cannot have their least, the roll has its own and the listing what
// is left.
export function rollHeight(wanted, available, leastRoll, leastListing) {
  const most = Math.max(leastRoll, available - leastListing);
  return Math.round(Math.min(most, Math.max(leastRoll, wanted)));
}

// The roll's height when the page opens: a little more than half of what
// there is.
export function firstRollHeight(available, leastRoll, leastListing) {
  return rollHeight(available * 0.56, available, leastRoll, leastListing);
}
