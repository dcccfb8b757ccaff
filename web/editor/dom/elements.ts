/// The editor's elements, looked up once by id inside the page template.

export interface EditorElements {
  area: HTMLElement;
  gutterStack: HTMLElement;
  pane: HTMLElement;
  lineHighlight: HTMLElement;
  editingLine: HTMLElement;
  editor: HTMLTextAreaElement;
  selectionSurface: HTMLElement;
  caretLineInput: HTMLTextAreaElement;
  whitespaceLayer: HTMLElement;
  scrollbar: HTMLElement;
  sentinel: HTMLElement;
  loader: HTMLElement;
  loaderText: HTMLElement | null;
  minimap: HTMLElement;
  minimapTrack: HTMLElement;
  minimapScrollContent: HTMLElement;
  minimapViewport: HTMLElement;
  minimapOpen: HTMLElement | null;
  minimapClose: HTMLElement | null;
  minimapRefresh: HTMLElement | null;
}

function need<T extends HTMLElement>(root: ParentNode, selector: string): T {
  const found = root.querySelector<T>(selector);
  if (!found) throw new Error(`The editor element ${selector} is missing from the page.`);
  return found;
}

/// Whether the text area or the caret-line editor has the focus.
export function editorFocused(el: EditorElements): boolean {
  const active = document.activeElement;
  return active === el.editor || active === el.caretLineInput;
}

/// Whether the focus is in one of the page's modal dialogs, which a late
/// focus of the editor (a tab being entered) must not take from it.
export function focusHeldElsewhere(el: EditorElements): boolean {
  const active = document.activeElement as HTMLElement | null;
  if (!active || active === document.body || editorFocused(el)) return false;
  const modal = active.closest<HTMLElement>('[aria-modal="true"]');
  return modal !== null && !modal.hidden;
}

export function findEditorElements(root: ParentNode = document): EditorElements {
  return {
    area: need(root, ".editor-area"),
    gutterStack: need(root, "#line-number-stack"),
    pane: need(root, ".editor-pane"),
    lineHighlight: need(root, "#line-highlight-layer"),
    editingLine: need(root, "#editing-line-layer"),
    editor: need(root, "#editor"),
    selectionSurface: need(root, "#input-line-selection-surface"),
    caretLineInput: need(root, "#input-line-editor"),
    whitespaceLayer: need(root, "#input-line-whitespace-layer"),
    scrollbar: need(root, "#editor-horizontal-scrollbar"),
    sentinel: need(root, "#editor-horizontal-sizing-sentinel"),
    loader: need(root, "#editor-render-loader"),
    loaderText: root.querySelector("#editor-render-loader-text"),
    minimap: need(root, "#minimap"),
    minimapTrack: need(root, "#minimap-track"),
    minimapScrollContent: need(root, "#minimap-scroll-content"),
    minimapViewport: need(root, "#minimap-viewport"),
    minimapOpen: root.querySelector("#minimap-open"),
    minimapClose: root.querySelector("#minimap-close"),
    minimapRefresh: root.querySelector("#refresh-minimap"),
  };
}

/// The editor area's markup, for pages that do not carry the full page template (tests, benchmarks).
export const EDITOR_AREA_TEMPLATE = `
<section class="editor-area" data-minimap-visible="true" data-line-wrap="false" data-lightweight-mode="false" data-empty="false">
  <div id="line-number-stack"><pre id="line-numbers" class="line-numbers-view" data-active="true"></pre></div>
  <div class="editor-pane">
    <div id="line-highlight-layer"></div>
    <pre id="highlight-layer" class="highlight-layer-view" data-active="true"></pre>
    <pre id="editing-line-layer" hidden></pre>
    <div id="input-line-selection-surface" hidden></div>
    <textarea id="input-line-editor" spellcheck="false" wrap="off" aria-label="Current line editor" hidden></textarea>
    <pre id="input-line-whitespace-layer" hidden></pre>
    <textarea id="editor" spellcheck="false" wrap="off" autofocus></textarea>
    <div id="editor-horizontal-scrollbar" hidden><div id="editor-horizontal-sizing-sentinel"></div></div>
  </div>
  <aside id="minimap" class="minimap" aria-hidden="true">
    <div class="minimap-header"><span></span><button id="refresh-minimap" class="panel-refresh-button" aria-label="Refresh minimap"></button><button id="minimap-close" aria-label="Close minimap"></button></div>
    <div id="minimap-track"><div id="minimap-scroll-content"><pre id="minimap-content" class="minimap-content-view" data-active="true"></pre><div id="minimap-viewport"></div></div></div>
  </aside>
  <button id="minimap-open" aria-label="Open minimap" hidden></button>
  <div id="editor-render-loader" role="status" data-visible="false" aria-hidden="true"><span id="editor-render-loader-text">Loading...</span></div>
</section>`;
