// The listing's Find box: Enter finds the next line that holds its text,
// from the first line in view on, or from the one after the line found
// last while that is in view, round to the top; Escape leaves it. The
// listing is searched a block of lines at a time, and where that takes
// long the page goes on between blocks with the search's progress shown;
// a new search, or a file opened, stops it.

export function wireSearch(page) {
  const {state, $} = page;
  const box = $('search');
  const result = $('search-result');
  let running = 0;  // the number of the last search started

  async function search(text) {
    const mine = ++running;
    const index = state.index;
    const view = page.listing.view;
    const {first, last} = view.inView();
    const after = view.hit >= first && view.hit <= last ? view.hit : first - 1;
    const steps = index.finding(text, after);
    let since = performance.now();
    let step;
    try {
      while (!(step = steps.next()).done) {
        if (performance.now() - since > 40) {
          result.textContent = `searching\u2026 ${Math.floor(100 * step.value / index.lineCount)}%`;
          await new Promise((resolve) => setTimeout(resolve, 0));
          if (mine !== running) {
            return;
          }
          since = performance.now();
        }
      }
    } catch (error) {
      result.textContent = `not searched: ${error.message}`;
      return;
    }
    const i = step.value;
    if (i < 0) {
      result.textContent = 'not found';
      return;
    }
    page.listing.highlight(i);
    result.textContent = `line ${i + 1} of ${index.lineCount}`;
  }

  box.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') {
      event.target.blur();
      return;
    }
    if (event.key === 'Enter' && event.target.value !== '') {
      void search(event.target.value);
    }
  });

  return {
    // For a listing opened: nothing found yet, nothing searched any more,
    // and nothing to find in none.
    reset: () => {
      running++;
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
