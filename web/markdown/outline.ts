/// The contents tree of the preview: every heading of the rendered document
/// as a foldable tree, the heading ids, and the names in-document links use.

/// The name of a heading for links: lower case; letters, numbers, marks,
/// "_", "-" and white space kept; white space runs as "-"; "section" when
/// nothing is left.
export function headingSlug(text: string): string {
  const kept = text
    .toLowerCase()
    .replace(/[^\p{L}\p{N}\p{M}_\-\s]/gu, "")
    .trim()
    .replace(/\s+/g, "-");
  return kept || "section";
}

/// The heading's name among those already taken: a taken one gets "-1", "-2", …
export function claimName(taken: Set<string>, text: string): string {
  const base = headingSlug(text);
  let name = base;
  for (let counter = 1; taken.has(name); counter++) name = `${base}-${counter}`;
  taken.add(name);
  return name;
}

/// The visible text of a heading: its math counted once, by its rendering.
export function headingText(heading: Element): string {
  const copy = heading.cloneNode(true) as Element;
  for (const mathml of copy.querySelectorAll(".katex-mathml")) mathml.remove();
  return (copy.textContent ?? "").trim();
}

const names = new WeakMap<HTMLElement, Map<string, HTMLElement>>();

function byId(documentElement: HTMLElement, id: string): Element | null {
  // Looked up by comparison inside the document only: no selector is built
  // from the text, and nothing outside the document is reached.
  for (const element of documentElement.querySelectorAll("[id]")) if (element.id === id) return element;
  return null;
}

/// Where an in-document link leads: footnote links by id only, others by
/// heading name first, then by id.
export function headingTarget(documentElement: HTMLElement, fragment: string, footnote: boolean): Element | null {
  if (!footnote) {
    const named = names.get(documentElement)?.get(fragment);
    if (named) return named;
  }
  return byId(documentElement, fragment);
}

interface OpenHeading {
  level: number;
  item: HTMLLIElement;
  row: HTMLDivElement;
  key: string;
  text: string;
  children: HTMLUListElement | null;
}

function toggleFor(parent: OpenHeading, list: HTMLUListElement, collapsed: Set<string>, icon: (name: string) => Element | null): HTMLButtonElement {
  const toggle = document.createElement("button");
  toggle.type = "button";
  toggle.className = "markdown-outline-toggle";
  toggle.setAttribute("aria-label", parent.text);
  toggle.setAttribute("aria-controls", list.id);
  const chevron = icon("chevron-right");
  if (chevron) {
    chevron.setAttribute("aria-hidden", "true");
    toggle.append(chevron);
  }
  const show = (expanded: boolean) => {
    list.hidden = !expanded;
    toggle.setAttribute("aria-expanded", String(expanded));
  };
  show(!collapsed.has(parent.key));
  toggle.addEventListener("click", () => {
    const expanded = list.hidden === true;
    show(expanded);
    if (expanded) collapsed.delete(parent.key);
    else collapsed.add(parent.key);
  });
  return toggle;
}

/// Scrolls the document so that the target's top lies 18 px below its top
/// edge; to the top without a target.
export function scrollToTarget(documentElement: HTMLElement, target: Element | null): void {
  if (!target) {
    documentElement.scrollTop = 0;
    return;
  }
  documentElement.scrollTop += target.getBoundingClientRect().top - documentElement.getBoundingClientRect().top - 18;
}

/// An entry of the tree: `li` > row > button, the button titled and
/// controlling the element it jumps to.
function outlineEntry(rowClass: string, buttonClass: string, title: string, controls: string) {
  const item = document.createElement("li");
  const row = document.createElement("div");
  row.className = rowClass;
  const button = document.createElement("button");
  button.type = "button";
  button.className = buttonClass;
  button.title = title;
  button.setAttribute("aria-controls", controls);
  row.append(button);
  item.append(row);
  return { item, row, button };
}

/// Builds the tree into `outlineItems` and gives the headings their ids;
/// whether there was any entry.
export function buildOutline(
  documentElement: HTMLElement,
  outlineItems: HTMLElement,
  collapsed: Set<string>,
  displayName: string,
  autoExpand: boolean | undefined,
  icon: (name: string) => Element | null,
): boolean {
  const root = document.createElement("ul");
  const stack: OpenHeading[] = [];
  const headingNames = new Map<string, HTMLElement>();
  const taken = new Set<string>();
  let number = 0;
  for (const heading of documentElement.querySelectorAll<HTMLElement>("h1, h2, h3, h4, h5, h6")) {
    number++;
    const text = headingText(heading);
    if (!text) continue;
    const level = Number(heading.tagName.slice(1));
    while (stack.length > 0 && stack[stack.length - 1].level >= level) stack.pop();
    const parent = stack[stack.length - 1];
    if (parent && !parent.children) {
      const list = document.createElement("ul");
      list.id = `markdown-children-${number}`;
      if (autoExpand === false) collapsed.add(parent.key);
      parent.row.prepend(toggleFor(parent, list, collapsed, icon));
      parent.item.append(list);
      parent.children = list;
    }
    heading.id = `markdown-heading-${number}`;
    headingNames.set(claimName(taken, text), heading);

    const { item, row, button: link } = outlineEntry("markdown-outline-row", "markdown-outline-link", text, heading.id);
    link.textContent = text;
    link.addEventListener("click", () => {
      outlineItems.querySelector('[aria-current="location"]')?.removeAttribute("aria-current");
      link.setAttribute("aria-current", "location");
      scrollToTarget(documentElement, heading);
    });
    (parent?.children ?? root).append(item);
    stack.push({ level, item, row, key: `${heading.id}:${text}`, text, children: null });
  }
  names.set(documentElement, headingNames);
  const outer = document.createElement("ul");
  if (root.childElementCount > 0) {
    root.id = "markdown-document-headings";
    const { item, button: label } = outlineEntry("markdown-outline-row markdown-outline-document-row", "markdown-outline-document-label", displayName, "markdown-document");
    const fileIcon = icon("file-text");
    if (fileIcon) {
      fileIcon.setAttribute("aria-hidden", "true");
      label.append(fileIcon);
    }
    const span = document.createElement("span");
    span.textContent = displayName;
    label.append(span);
    label.addEventListener("click", () => scrollToTarget(documentElement, null));
    item.append(root);
    outer.append(item);
  }
  outlineItems.replaceChildren(outer);
  return root.childElementCount > 0;
}
