// The tracks' colours: Paul Tol's discrete rainbow (SRON technical note
// "Colour Schemes", 2021), made to stay apart for colour-blind eyes too. It
// numbers 29 colours; for n categories it names the n to take, which differ
// from one n to the next, so that the colours of fewer tracks lie further
// apart.
//
// Checked against the copy of his schemes that npm's @bokeh/bokehjs 3.10.0
// holds under his licence (build/js/lib/api/palettes.js, TolRainbow3 to
// TolRainbow23): the 28 colours it uses are these, each scheme of 3 to 17
// takes these numbers, and the schemes of 12 to 15 take colour 7
// (#AA6F9E), not 6 (#AE76A3), which no scheme there uses. The schemes of 1
// and 2 are not in that copy.

const rainbow = [
  '#E8ECFB', '#D9CCE3', '#D1BBD7', '#CAACCB', '#BA8DB4', '#AE76A3', '#AA6F9E', '#994F88',
  '#882E72', '#1965B0', '#437DBF', '#5289C7', '#6195CF', '#7BAFDE', '#4EB265', '#90C987',
  '#CAE0AB', '#F7F056', '#F7CB45', '#F6C141', '#F4A736', '#F1932D', '#EE8026', '#E8601C',
  '#E65518', '#DC050C', '#A5170E', '#72190E', '#42150A',
];

// The colours for n categories, by their numbers 1 to 29 in the note.
const schemes = [
  [10],
  [10, 26],
  [10, 18, 26],
  [10, 15, 18, 26],
  [10, 14, 15, 18, 26],
  [10, 14, 15, 17, 18, 26],
  [9, 10, 14, 15, 17, 18, 26],
  [9, 10, 14, 15, 17, 18, 23, 26],
  [9, 10, 14, 15, 17, 18, 23, 26, 28],
  [9, 10, 14, 15, 17, 18, 21, 24, 26, 28],
  [9, 10, 12, 14, 15, 17, 18, 21, 24, 26, 28],
  [3, 7, 9, 10, 12, 14, 15, 17, 18, 21, 24, 26],
  [3, 7, 9, 10, 12, 14, 15, 16, 17, 18, 21, 24, 26],
  [3, 7, 9, 10, 12, 14, 15, 16, 17, 18, 20, 22, 24, 26],
  [3, 7, 9, 10, 12, 14, 15, 16, 17, 18, 20, 22, 24, 26, 28],
  [3, 5, 7, 9, 10, 12, 14, 15, 16, 17, 18, 20, 22, 24, 26, 28],
  [3, 5, 7, 8, 9, 10, 12, 14, 15, 16, 17, 18, 20, 22, 24, 26, 28],
];

// The most tracks a roll can have: the 16 note tracks and CHORDS.
export const mostTracks = schemes.length;

// The colours of n tracks, in the scheme's order: neighbours in the
// rainbow go to tracks far apart in the roll, so that tracks side by side
// in the legend differ the most.
export function trackColours(n) {
  const scheme = schemes[Math.min(Math.max(n, 1), mostTracks) - 1];
  const colours = [];
  for (let i = 0; i < n; i++) {
    const k = i % scheme.length;
    // 0, 2, 4, ..., then 1, 3, 5, ...
    const half = Math.ceil(scheme.length / 2);
    const spread = k < half ? 2 * k : 2 * (k - half) + 1;
    colours.push(rainbow[scheme[spread] - 1]);
  }
  return colours;
}
