// The mixer beside the roll: a row for each track of the shown BSEQ that
// bsq2mid writes, with its channel, programs, volume, pan, status and notes,
// and its mute and solo switches, which the roll draws and the player plays;
// the program map it reads (Load map..., No map), which the MIDI files, the
// roll's channels and the mixer follow.

import {audible, gmText, playerMix, silentSlots} from './mixer.js';
import {channelText, channelTitle, forgetPlacing, mixOf, shownMix, shownMixerRows, shownRoll, trackChannels} from './page_state.js';

function cell(text, className = '') {
  const td = document.createElement('td');
  td.textContent = text;
  td.className = className;
  return td;
}

const dash = (value) => (value === null || value === undefined ? '-' : String(value));

// A record's volume or pan as the listing prints it, and whether bsq2mid
// sends its controller: a value that sets nothing (a volume above 127, a
// pan code with no controller value) is marked "(not applied)" and
// dimmed, with `why` (of the value) as its title; `className` is the
// column's.
function recordCell(shown, value, why, className) {
  if (shown === null || shown === undefined || (value !== null && value !== undefined)) {
    return cell(dash(shown), className);
  }
  // "(not applied)" on a line of its own under the value, to keep the
  // column narrow.
  const td = cell(`${shown} `, `${className} unapplied`.trim());
  const note = document.createElement('span');
  note.textContent = '(not applied)';
  td.append(note);
  td.title = why(shown);
  return td;
}

const volumeUnapplied = (v) =>
    `Volume ${v} is above 127: no controller 7 is sent, and the track plays at General MIDI's 100`;
const panUnapplied = (p) =>
    `Pan ${p} has no controller value: no controller 10 is sent, and the track plays in the centre`;

// The channel cell: the channels of trackChannels(), with what they mean
// as the title when the track moves.
function channelCell(channels) {
  const td = cell(channelText(channels), 'number');
  td.title = channelTitle(channels);
  return td;
}

export function wireMixer(page) {
  const {state, $} = page;

  function switchButton(kind, row) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = `switch ${kind}`;
    button.id = `${kind}-${row.slot}`;
    button.textContent = kind === 'mute' ? 'M' : 'S';
    button.dataset.slot = String(row.slot);
    button.setAttribute('aria-label', `${kind === 'mute' ? 'Mute' : 'Solo'} ${row.name}`);
    button.setAttribute('aria-pressed', 'false');
    button.addEventListener('click', () => {
      const own = mixOf(state, state.shown).get(row.slot);
      setSwitch(row.slot, kind, !own[kind]);
    });
    return button;
  }

  // A track's row, its name in its colour in the roll.
  function rowOf(row, data) {
    const tr = document.createElement('tr');
    tr.dataset.slot = String(row.slot);
    const track = data ? data.trackOfSlot.get(row.slot) : null;
    const name = cell(row.name, 'track');
    if (track) {
      name.style.setProperty('--swatch', track.colour);
    }
    const switches = ['mute', 'solo'].map((kind) => {
      const td = document.createElement('td');
      td.append(switchButton(kind, row));
      return td;
    });
    tr.append(
        ...switches, name, channelCell(trackChannels(state, state.shown, row.slot)),
        cell(dash(row.program)), cell(gmText(row, Boolean(state.map)), 'gm'),
        recordCell(row.volume, row.volume_value, volumeUnapplied, 'number'),
        recordCell(row.pan, row.pan_value, panUnapplied, ''), cell(dash(row.status)),
        cell(String(row.notes), 'number'));
    return tr;
  }

  // The mixer's rows for the BSEQ shown: one a track that bsq2mid writes.
  function fill() {
    const rows = shownMixerRows(state);
    $('mixer-toggle').disabled = !rows;
    $('mixer').classList.toggle('no-map', !state.map);
    $('map-name').textContent = state.map ? `Map: ${state.map.name}` : 'No map: the default rule';
    $('no-map').disabled = !state.map;
    const data = shownRoll(state);
    $('mixer-rows').replaceChildren(...(rows || []).map((row) => rowOf(row, data)));
    apply();
  }

  // The switches as the mixer holds them: the buttons' states, the silent
  // tracks drawn faint, and the player told.
  function apply() {
    const rows = shownMixerRows(state);
    const mix = shownMix(state);
    for (const tr of $('mixer-rows').children) {
      const slot = Number(tr.dataset.slot);
      const own = mix.get(slot);
      tr.classList.toggle('silent', !audible(mix, slot));
      for (const button of tr.querySelectorAll('.switch')) {
        button.setAttribute(
            'aria-pressed', String(own[button.classList.contains('mute') ? 'mute' : 'solo']));
      }
    }
    const view = page.roll.view;
    view.dimmed = new Set(silentSlots(mix));
    view.drawSoon();
    page.playing.player.setMix(rows ? playerMix(rows, mix) : new Map());
  }

  // Sets the mute or the solo of the shown BSEQ's track of `slot`; false when
  // it has no such track.
  function setSwitch(slot, kind, on) {
    const own = shownMix(state).get(Number(slot));
    if (!own) {
      return false;
    }
    own[kind] = Boolean(on);
    apply();
    return true;
  }

  // Reads a program map as bsq2mid -m NAME does; once read, the MIDI files,
  // the roll's channels and the mixer follow it. Yields bsq2mid's lines for a
  // map that cannot be read, which the message area shows; then the map in
  // use stays.
  async function loadMap(text, name = 'MAP') {
    await page.coreReady;
    const messages = state.core.map(text, String(name));
    if (messages.length) {
      const kept = state.map ? `the map ${state.map.name} stays in use` : 'the default rule stays';
      state.mapMessage = `${messages.join('\n')}\n${name}: not used; ${kept}`;
    } else {
      state.mapMessage = '';
      state.map = text.length ? {name: String(name)} : null;
      forgetPlacing(state);
    }
    if (state.opened) {
      page.opening.showMessage();
      if (!messages.length) {
        page.chooser.show(state.shown, false);
      }
    }
    return messages;
  }

  // The shown BSEQ's rows, each with its switches and whether it sounds.
  function rows() {
    const mix = shownMix(state);
    return (shownMixerRows(state) || [])
        .map((row) => ({...row, ...mix.get(row.slot), audible: audible(mix, row.slot)}));
  }

  $('mixer-toggle').addEventListener('click', () => {
    const open = $('mixer').hidden;
    $('mixer').hidden = !open;
    $('mixer-toggle').setAttribute('aria-expanded', String(open));
    page.roll.view.layout();
  });
  $('load-map').addEventListener('click', () => $('map-file').click());
  $('map-file').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (file) {
      await loadMap(new Uint8Array(await file.arrayBuffer()), file.name);
    }
  });
  $('no-map').addEventListener('click', () => loadMap('', 'MAP'));

  return {fill, apply, setSwitch, loadMap, rows};
}
