/// The editor core's hub: the elements, the host, the shared state of the
/// editing surfaces and the components that draw and edit the document.
import type { EditorElements } from "./elements.ts";
import type { EditorHost, EditorTab } from "../environment.ts";
import { MetricsCache } from "./metrics.ts";
import { TextSurface } from "./surface.ts";
import { Renderer } from "./render.ts";
import { InputLine } from "./input-line.ts";
import { Edits } from "./edits.ts";
import { InputHandlers } from "./input.ts";
import { PointerSelection } from "./pointer.ts";
import { Minimap } from "./minimap.ts";
import { ViewCaches } from "./views.ts";
import { EditDispatch } from "./dispatch.ts";
import { colouringLanguageFor, extensionOf, scanningLanguageFor } from "../language.ts";
import { knownLanguage, type ColouringContext } from "../colouring.ts";
import { syntaxScan, type SyntaxScan } from "../syntax-scan.ts";
import { distributeToRows } from "../decorations.ts";
import { rowIndex } from "../rows.ts";

export class EditorCore {
  readonly metrics: MetricsCache;
  readonly surface: TextSurface;
  readonly renderer: Renderer;
  readonly inputLine: InputLine;
  readonly edits: Edits;
  readonly dispatcher: EditDispatch;
  readonly input: InputHandlers;
  readonly pointer: PointerSelection;
  readonly minimap: Minimap;
  readonly views: ViewCaches;
  /// Set while a tab is being entered: scroll events only move the layers.
  enteringTab = false;
  /// Set while either surface is composing.
  composing = false;
  /// Rows of the bracket pair around the caret (the pairing feature supplies it).
  bracketMatchRows: ((text: string) => number[]) | null = null;

  constructor(readonly el: EditorElements, readonly host: EditorHost) {
    this.metrics = new MetricsCache(el.editor);
    this.surface = new TextSurface(this);
    this.renderer = new Renderer(this);
    this.inputLine = new InputLine(this);
    this.edits = new Edits(this);
    this.dispatcher = new EditDispatch(host, this.edits);
    this.input = new InputHandlers(this);
    this.pointer = new PointerSelection(this);
    this.minimap = new Minimap(this);
    this.views = new ViewCaches(this);
  }

  highlight(): HTMLElement {
    return this.views.active.highlight;
  }

  gutter(): HTMLElement {
    return this.views.active.gutter;
  }

  lightMode(): boolean {
    return this.host.activeTab()?.lightweightMode === true;
  }

  tab(): EditorTab | null {
    return this.host.activeTab();
  }

  editorFocused(): boolean {
    const active = document.activeElement;
    return active === this.el.editor || active === this.el.inputLine;
  }

  extension(tab = this.host.activeTab()): string | null {
    return tab ? extensionOf(tab.path ?? tab.title) : null;
  }

  /// The colouring language of the active tab (none in light mode or unknown to highlight.js).
  colouringLanguage(): string | null {
    const tab = this.host.activeTab();
    if (!tab || tab.lightweightMode) return null;
    const language = colouringLanguageFor(this.extension(tab));
    return knownLanguage(language) ? language : null;
  }

  scanningLanguage(): string | null {
    const tab = this.host.activeTab();
    if (!tab || tab.lightweightMode) return null;
    return scanningLanguageFor(this.extension(tab));
  }

  /// The syntax scan of the active tab's text (none in light mode).
  scan(text: string): SyntaxScan | null {
    if (this.lightMode() || !this.host.activeTab()) return null;
    return syntaxScan(text, this.scanningLanguage());
  }

  colouringContext(text: string): ColouringContext {
    return { language: this.colouringLanguage(), scan: this.scan(text) };
  }

  diagnosticRows(text: string): Set<number> {
    const tab = this.host.activeTab();
    const diagnostics = tab ? this.host.diagnostics(tab) : null;
    if (!diagnostics || diagnostics.length === 0) return new Set();
    return new Set(distributeToRows([...diagnostics], rowIndex(text).starts, text.length).keys());
  }

  /// The settings signature that kept views and snapshots are checked against.
  settingsSignature(): string {
    const view = this.host.viewSettings();
    const wrap = this.surface.wrapMode();
    return JSON.stringify([
      wrap,
      this.minimap.shown(),
      view.fontScale,
      view.lineHeight,
      view.fontFamily,
      view.fontWeight,
      view.letterSpacing,
      this.colouringLanguage(),
      wrap ? this.el.editor.clientWidth : 0,
    ]);
  }
}
