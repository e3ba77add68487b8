// The page's keys: which key does what, told in one table that the key
// handler reads and the list of keys shows.

export const keyTable = [
  {keys: [' '], shown: 'Space', action: 'play', what: 'play or stop'},
  {keys: ['Home'], shown: 'Home', action: 'start', what: 'back to the start'},
  {keys: ['+', '='], shown: '+', action: 'zoomIn', what: 'zoom in'},
  {keys: ['-', '\u2212'], shown: '\u2212', action: 'zoomOut', what: 'zoom out'},
  {keys: ['0'], shown: '0', action: 'fit', what: 'fit the BSEQ to the width'},
  {keys: ['['], shown: '[', action: 'previous', what: 'the previous used BSEQ'},
  {keys: [']'], shown: ']', action: 'next', what: 'the next used BSEQ'},
  {keys: ['/'], shown: '/', action: 'search', what: 'find in the listing'},
  {keys: ['?'], shown: '?', action: 'help', what: 'this list of keys'},
];

const actions = new Map(keyTable.flatMap((k) => k.keys.map((key) => [key, k.action])));

// The action of a key press ({key, ctrlKey, altKey, metaKey}); null for a
// key that is not the page's, or one held with Ctrl, Alt or Meta, which
// are the browser's.
export function actionOf(press) {
  if (press.ctrlKey || press.altKey || press.metaKey) {
    return null;
  }
  return actions.get(press.key) || null;
}

// Whether the focused element ({tagName, type, isContentEditable}) takes
// the keys as text: then the page's keys do nothing.
export function takesText(element) {
  if (!element) {
    return false;
  }
  if (element.isContentEditable || element.tagName === 'TEXTAREA') {
    return true;
  }
  const notText = ['button', 'checkbox', 'radio', 'range', 'color', 'file', 'submit', 'reset'];
  return element.tagName === 'INPUT' && !notText.includes(element.type);
}
