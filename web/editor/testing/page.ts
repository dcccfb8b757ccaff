/// A small test page: the real editor over the editor area's markup, with a
/// minimal stand-in for the tab list, driven by tests and the benchmark.
import { createEditor, EDITOR_AREA_TEMPLATE, type EditorHost, type EditorTab } from "../editor.ts";
import { versionsDecide } from "../text-version.ts";
import { rowsOf } from "../dom/row-list.ts";

const layerList = (id: string) => rowsOf(document.getElementById(id)!);
import type { EditorBehaviorSettings, EditorViewSettings } from "../environment.ts";
import { behaviorSettings, indentUnit, viewSettings } from "../../shell/settings.ts";
import { defaultEditorFeatures } from "../features.ts";
import { bindCarets } from "../features/carets.ts";
import { PendingSwitch } from "../../documents/pending-switch.ts";

const THEME: Record<string, string> = {
  "--editor-bg-color": "#2B3440", "--row-number-color": "#7D7D7D", "--editor-text-color": "#E4E2E2", "--syntax-indent": "#4F4F4F",
  "--syntax-indent-vertical": "#454545", "--minimap-bg-color": "#2B3440", "--minimap-text-color": "#7D7D7D", "--syntax-keyword": "#B37B8F",
  "--syntax-tag": "#B13E3E", "--syntax-attribute": "#A9CAD6", "--syntax-string": "#119C42", "--syntax-number": "#F500B4",
  "--syntax-comment": "#7A7A7A", "--syntax-function": "#13AA98", "--syntax-meta": "#7A7A7A", "--highlight-multi-selection-surface": "#53A6FF",
};
for (const [name, value] of Object.entries(THEME)) document.documentElement.style.setProperty(name, value);
document.body.style.margin = "0";
document.body.innerHTML = `<main style="display:grid;height:100vh">${EDITOR_AREA_TEMPLATE}</main>`;

// The page's settings objects in force, changed by the tests.
const view: EditorViewSettings = viewSettings;
const behavior: EditorBehaviorSettings = behaviorSettings;
const tabs: EditorTab[] = [];
let activeId: string | null = null;
let sequence = 0;
const pendingSwitch = new PendingSwitch(() => editor.parts.el.area.dataset);
let switchLoader = 0;
const changes: string[] = [];
let minimapSetting = true;

const host: EditorHost = {
  activeTab: () => tabs.find((tab) => tab.id === activeId) ?? null,
  viewSettings: () => view,
  behaviorSettings: () => behavior,
  syntaxTheme: () => ({ minimapBackground: "#2B3440", minimapText: "#7D7D7D" }),
  minimapSetting: () => minimapSetting,
  storeMinimapSetting: (visible) => void (minimapSetting = visible),
  dropDiagnostics: () => {},
  tabChanged: (tab) => changes.push(tab.id),
  refreshStatus: () => {},
  saveSession: () => {},
  comparisonOpen: () => false,
  loadingText: () => "",
  previewShown: () => false,
};

const features = defaultEditorFeatures();
const editor = createEditor(host, features);
// The features that work without the page's panels.
const addNextMatch = bindCarets({ editor, features, activeTab: host.activeTab, indentUnit });

function activate(tab: EditorTab): void {
  const current = host.activeTab();
  if (current === tab) return;
  if (current) editor.leaveTab(current);
  activeId = tab.id;
  editor.enterTab(tab);
}

function applyView(): void {
  const root = document.documentElement.style;
  root.setProperty("--editor-font-scale", String(view.fontScale / 100));
  root.setProperty("--editor-line-height", String(view.lineHeight));
  root.setProperty("--editor-font-family", view.fontFamily);
  root.setProperty("--editor-font-weight", String(view.fontWeight));
  root.setProperty("--editor-letter-spacing", `${view.letterSpacing}px`);
}

const api = {
  editor,
  /// Primary+D (the page's global shortcut).
  addNextMatch,
  tabs,
  changes,
  open(path: string, text: string, options: { lightweightMode?: boolean } = {}): string {
    const tab: EditorTab = {
      id: `tab-${++sequence}`, path, title: "Untitled", text, selectionStart: 0, selectionEnd: 0, scrollTop: 0, scrollLeft: 0,
      lightweightMode: options.lightweightMode === true,
    };
    if (tab.lightweightMode) versionsDecide(tab);
    tabs.push(tab);
    activate(tab);
    return tab.id;
  },
  switchTo(id: string): void {
    const tab = tabs.find((t) => t.id === id);
    // As the documents do: at once into a kept view, else after the loader is painted.
    if (!tab) return;
    if (pendingSwitch.cancel()) editor.hideLoader(switchLoader);
    pendingSwitch.switchTo(tab.id, editor.hasValidKeptView(tab), () => (switchLoader = editor.showLoader()), () => {
      activate(tab);
      editor.hideLoader(switchLoader);
    });
  },
  active: () => host.activeTab(),
  setView(change: Partial<EditorViewSettings>): void {
    Object.assign(view, change);
    applyView();
    editor.scheduleRender(0, false, "metrics-change");
  },
  setLineWrap(mode: "scroll" | "wrap"): void {
    behavior.lineWrap = mode;
    editor.setLineWrap(mode);
  },
  /// Row counts of the gutter, the highlight layer and the minimap.
  layerRows(): { gutter: number; highlight: number; minimap: number } {
    return { gutter: layerList("line-numbers").length, highlight: layerList("highlight-layer").length, minimap: layerList("minimap-content").length };
  },
  /// Rows of the highlight layer whose elements are made.
  madeRows(): number {
    return document.querySelectorAll("#highlight-layer .syntax-line").length;
  },
  /// The viewport point of a row and column (column counts cells; tabs are 4).
  point(row: number, column: number): { x: number; y: number } {
    const box = document.getElementById("editor")!.getBoundingClientRect();
    const m = editor.parts.metrics.get();
    const textArea = document.getElementById("editor") as HTMLTextAreaElement;
    return {
      x: box.left + m.paddingLeft + column * m.characterWidth - editor.parts.layout.horizontalScrollLeft(),
      y: box.top + m.paddingTop + (row - 0.5) * m.lineHeight - textArea.scrollTop,
    };
  },
  /// The rows of the highlight layer and the minimap that differ from the document's (empty when all match).
  rowMismatches(): string[] {
    const rows = host.activeTab()!.text.split("\n");
    // Rows not made yet are made from the markup they keep.
    for (const id of ["highlight-layer", "minimap-content", "line-numbers"]) layerList(id).make(1, rows.length);
    const shown = [...document.querySelectorAll("#highlight-layer .syntax-line")].map((row) => row.textContent ?? "");
    const strips = [...document.querySelectorAll("#minimap-content .minimap-line")].map((row) => row.textContent ?? "");
    const numbers = document.querySelectorAll("#line-numbers .line-number").length;
    const wrong: string[] = [];
    if (shown.length !== rows.length || strips.length !== rows.length || numbers !== rows.length) wrong.push(`counts ${shown.length}/${strips.length}/${numbers} for ${rows.length}`);
    rows.forEach((row, i) => {
      if ((shown[i] ?? "") !== (row || " ")) wrong.push(`row ${i + 1}: ${JSON.stringify(shown[i])}`);
      if ((strips[i] ?? "") !== (row.slice(0, 240) || " ")) wrong.push(`strip ${i + 1}: ${JSON.stringify(strips[i])}`);
    });
    // Each gutter chunk starts the row counter at the rows before it.
    let before = 0;
    for (const chunk of document.querySelectorAll<HTMLElement>("#line-numbers > .row-chunk")) {
      const reset = getComputedStyle(chunk).counterReset;
      if (reset !== `row ${before}`) wrong.push(`gutter chunk after row ${before}: ${reset}`);
      before += chunk.childElementCount;
    }
    return wrong.slice(0, 5);
  },
  /// Drops the highlight layer's last row, so the layers no longer hold the text's rows.
  dropLastHighlightRow(): void {
    const rows = rowsOf(document.getElementById("highlight-layer")!);
    rows.splice(rows.length, 1, []);
  },
  undoDepth(): { undo: number; redo: number } {
    const tab = host.activeTab();
    return tab ? editor.parts.dispatcher.historyDepth(tab.id) : { undo: 0, redo: 0 };
  },
  rowText(row: number): string {
    return layerList("highlight-layer").get(row)?.textContent ?? "";
  },
  rowHtml(row: number): string {
    return layerList("highlight-layer").get(row)?.innerHTML ?? "";
  },
  /// Whether a row of the highlight layer is still plain text waiting to be drawn.
  rowDeferred(row: number): boolean {
    return layerList("highlight-layer").get(row)?.classList.contains("is-deferred-row") ?? false;
  },
};

(window as unknown as { pavixEditorTest: typeof api }).pavixEditorTest = api;
applyView();
