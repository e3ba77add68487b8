// The listing's Find box: Enter finds the next line that holds its text,
// from the first line in view on, or from the one after the line found
// last while that is in view, round to the top; Escape leaves it.

export function wireSearch(page) {
  const {state, $} = page;
  const box = $('search');
  const result = $('search-result');

  box.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') {
      event.target.blur();
      return;
    }
    if (event.key !== 'Enter' || event.target.value === '') {
      return;
    }
    const index = state.index;
    const view = page.listing.view;
    const {first, last} = view.inView();
    const after = view.hit >= first && view.hit <= last ? view.hit : first - 1;
    const i = index.find(event.target.value, after);
    if (i < 0) {
      result.textContent = 'not found';
      return;
    }
    page.listing.highlight(i);
    result.textContent = `line ${i + 1} of ${index.lineCount}`;
  });

  return {
    // For a listing opened: nothing found yet, and nothing to find in none.
    reset: () => {
      box.disabled = state.index.lineCount === 0;
      result.textContent = '';
    },
    // The focus in the box, its text chosen, when there is a listing.
    focus: () => {
      if (!box.disabled) {
        box.focus();
        box.select();
      }
    },
  };
}
