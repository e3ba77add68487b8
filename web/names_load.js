// Load names...: a names file read by the core's one reader of it, as the
// tools' --names FILE reads it; the hex view's owners are named by it from
// then on. A file with a bad line is told in the message area, each line as
// "NAMES:LINE: REASON", and the names in use stay; an empty text clears them.

export function wireNames(page) {
  const {state, $} = page;

  async function loadNames(text, name = 'NAMES') {
    await page.coreReady;
    const messages = state.core.names(text, String(name));
    if (messages.length) {
      const kept = state.names ? `the names of ${state.names} stay in use` : 'no names are used';
      state.namesMessage = `${messages.join('\n')}\n${name}: not used; ${kept}`;
    } else {
      state.namesMessage = '';
      state.names = text.length ? String(name) : null;
      page.hex.resized();
    }
    if (state.opened) {
      page.opening.showMessage();
    }
    return messages;
  }

  $('load-names').addEventListener('click', () => $('names-file').click());
  $('names-file').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (file) {
      await loadNames(new Uint8Array(await file.arrayBuffer()), file.name);
    }
  });
  return {loadNames};
}
