/// Element look-up for the page template, done once at load.

/// The element with this id; a missing element is a fault of the template.
export function byId<T extends HTMLElement = HTMLElement>(id: string): T {
  const element = document.getElementById(id);
  if (!element) throw new Error(`The page has no element #${id}.`);
  return element as T;
}

/// The first element matching the selector; a missing element is a fault of the template.
export function bySelector<T extends Element = HTMLElement>(selector: string): T {
  const element = document.querySelector(selector);
  if (!element) throw new Error(`The page has no element ${selector}.`);
  return element as T;
}

let dropPlaceholder: HTMLDivElement | null = null;

/// The one placeholder the tab strip shows where a dragged tab would land.
export function tabDropPlaceholder(): HTMLDivElement {
  if (!dropPlaceholder) {
    dropPlaceholder = document.createElement("div");
    dropPlaceholder.className = "tab-drop-placeholder";
  }
  return dropPlaceholder;
}
