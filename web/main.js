// bsqview: the page's entry. It makes the page's state (page_state.js) and
// hands it, with the page's elements, to each of the page's parts, one
// module an element: the header's file opening and saving, the BSEQ
// chooser, the roll's and the listing's panes and the split between them,
// the listing's search, the hex view and the names file, the mixer, the
// player's controls, the keys, and window.bsqview for scripts. The parts reach one another through
// `page` when they act, so none holds state of its own beyond what it is handed.

import {wireBseqChoice} from './bseq_choice.js';
import {startCore} from './core.js';
import {wireHex} from './hex_pane.js';
import {wireListing} from './listing_pane.js';
import {wireMixer} from './mixer_pane.js';
import {wireNames} from './names_load.js';
import {wireOpening} from './opening.js';
import {wireKeys} from './page_keys.js';
import {makeState} from './page_state.js';
import {wirePlayControls} from './play_controls.js';
import {wireRoll} from './roll_pane.js';
import {wireSaving} from './saving.js';
import {scriptApi} from './script_api.js';
import {wireSearch} from './search.js';
import {wireSplit} from './split.js';

const state = makeState();
const page = {
  state,
  $: (id) => document.getElementById(id),
  lineHeight:
      parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--line')) || 16,
};
page.coreReady = startCore(window.createBsqCore).then((core) => {
  page.state.core = core;
  return core;
});

page.mixer = wireMixer(page);
page.listing = wireListing(page);
page.hex = wireHex(page);
page.names = wireNames(page);
page.search = wireSearch(page);
page.roll = wireRoll(page);
page.chooser = wireBseqChoice(page);
page.split = wireSplit(page);
page.playing = wirePlayControls(page);
page.saving = wireSaving(page);
wireKeys(page);
page.opening = wireOpening(page);
window.bsqview = scriptApi(page);
// Reads `text` as the names file `name`, as the tools' --names NAME does ('' clears the names);
// yields its lines for it: none when it is in use. owner(offset): what owns the byte, as the
// core names it (src/page_api/bsqview.h, bsqview_owner()).
window.bsqview.names = (text, name = 'NAMES') => page.names.loadNames(text, name);
window.bsqview.owner = (offset) => (state.opened && state.core ? state.core.owner(offset) : null);

page.coreReady.then(() => {
  page.split.apply();
  page.roll.showEmpty();
  document.body.dataset.core = 'ready';
});
