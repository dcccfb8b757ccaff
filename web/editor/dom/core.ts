/// The editor core's hub: the elements, the host, the shared state of the
/// editing surfaces and the components that draw and edit the document.
import type { EditorElements } from "./elements.ts";
import type { EditorHost, EditorTab } from "../environment.ts";
import { MetricsCache } from "./metrics.ts";
import { TextSurface } from "./surface.ts";
import { Renderer } from "./render.ts";
import { InputLine } from "./input-line.ts";
import { Edits } from "./edits.ts";
import { TextAreaSync } from "./text-area.ts";
import { InputHandlers } from "./input.ts";
import { PointerSelection } from "./pointer.ts";
import { Minimap } from "./minimap.ts";
import { ViewCaches } from "./views.ts";
import { EditDispatch } from "./dispatch.ts";
import type { ColouringContext } from "../colouring.ts";
import type { SyntaxScan } from "../syntax-scan.ts";
import { colouringContext, colouringLanguage, diagnosticRows, scanningLanguage, tabExtension, tabScan } from "../document-language.ts";

export class EditorCore {
  readonly metrics: MetricsCache;
  readonly surface: TextSurface;
  readonly renderer: Renderer;
  readonly inputLine: InputLine;
  readonly textArea: TextAreaSync;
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
    this.textArea = new TextAreaSync(this);
    this.edits = new Edits(this);
    this.dispatcher = new EditDispatch(host, this.textArea);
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
    return tabExtension(tab);
  }

  /// The colouring language of the active tab (none in light mode or unknown to highlight.js).
  colouringLanguage(): string | null {
    return colouringLanguage(this.host.activeTab());
  }

  scanningLanguage(): string | null {
    return scanningLanguage(this.host.activeTab());
  }

  /// The syntax scan of the active tab's text (none in light mode).
  scan(text: string): SyntaxScan | null {
    return tabScan(this.host.activeTab(), text);
  }

  colouringContext(text: string): ColouringContext {
    return colouringContext(this.host.activeTab(), text);
  }

  diagnosticRows(text: string): Set<number> {
    const tab = this.host.activeTab();
    return diagnosticRows(text, tab ? this.host.diagnostics(tab) : null);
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
