/// Where character boundaries of drawn text lie on screen.

/// The x position of a character boundary in an element's text (viewport coordinates).
export function boundaryX(element: HTMLElement, index: number): number {
  const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  let remaining = index;
  let last: Text | null = null;
  for (let node = walker.nextNode() as Text | null; node; node = walker.nextNode() as Text | null) {
    const length = node.data.length;
    if (remaining < length) {
      const range = document.createRange();
      range.setStart(node, remaining);
      range.setEnd(node, remaining + 1);
      return range.getBoundingClientRect().left;
    }
    remaining -= length;
    if (length > 0) last = node;
  }
  if (last) {
    const range = document.createRange();
    range.setStart(last, last.data.length - 1);
    range.setEnd(last, last.data.length);
    return range.getBoundingClientRect().right;
  }
  return element.getBoundingClientRect().left;
}

/// The slice of its row that a drawn row holds, or null when it holds the whole row.
export function drawnSlice(element: HTMLElement): { start: number; end: number } | null {
  const gap = element.querySelector<HTMLElement>(":scope > .row-slice-gap");
  if (!gap) return null;
  return { start: Number(gap.dataset.from), end: Number(gap.dataset.to) };
}
