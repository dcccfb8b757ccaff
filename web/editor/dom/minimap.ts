/// The minimap: the document in miniature, one 4 px strip per row, with the
/// visible part boxed; clicking or dragging in it scrolls the editor.
import type { EditorParts, MinimapView } from "./parts.ts";
import type { EditorTab } from "../environment.ts";
import { lightMode } from "../document-language.ts";
import { rowIndex } from "../rows.ts";
import { escapeHtml } from "../row-html.ts";
import { ROW_CHUNK, rowsOf } from "./row-list.ts";
import { MINIMAP_MAX_COMPRESSED_ROWS, MINIMAP_ROW_CHARACTERS, MINIMAP_ROW_HEIGHT, minimapLayout, minimapTextColour, scrollTopForPointer } from "../minimap-layout.ts";

/// The frame in which the strips of a tab's entry are made and painted.
const PAINT_LATER_FRAMES = 3;

export class Minimap implements MinimapView {
  private lastScale = -1;
  private lastColour = "";
  private dragging = false;
  private edgeFrame: number | null = null;
  private pointerY = 0;
  private searchRows: number[] = [];
  private refreshing = false;
  /// The frame that shows strips held from painting, with the element that holds them.
  private heldPaint: { content: HTMLElement; frame: number } | null = null;
  constructor(private parts: Pick<EditorParts, "el" | "features" | "host" | "layout" | "views">) {}

  content(): HTMLElement {
    return this.parts.views.minimapContent();
  }

  /// The user's minimap setting, kept by the host (not whether the minimap shows now).
  setting(): boolean {
    return this.parts.host.minimapSetting();
  }

  private store(visible: boolean): void {
    this.parts.host.storeMinimapSetting(visible);
  }

  /// The setting, held off in light mode and while the compare view is open.
  shown(): boolean {
    return this.shownFor(this.parts.host.activeTab());
  }

  /// Whether the minimap is shown while `tab` is the active one.
  shownFor(tab: EditorTab | null): boolean {
    return this.setting() && !lightMode(tab) && !this.parts.host.comparisonOpen();
  }

  applyVisibility(updateViewport = true): void {
    const el = this.parts.el;
    const shown = this.shown();
    el.area.dataset.minimapVisible = shown ? "true" : "false";
    el.area.dataset.lightweightMode = lightMode(this.parts.host.activeTab()) ? "true" : "false";
    if (el.minimapOpen) el.minimapOpen.hidden = shown || lightMode(this.parts.host.activeTab()) || this.parts.host.comparisonOpen();
    if (el.minimapClose) el.minimapClose.hidden = !shown;
    this.store(this.setting());
    if (!shown) this.clear();
    if (updateViewport) this.updateViewport();
  }

  clear(): void {
    rowsOf(this.content()).clear();
    this.searchRows = [];
  }

  rowsHtml(text: string, first: number, last: number): string[] {
    const starts = rowIndex(text).starts;
    const html: string[] = [];
    for (let row = first; row <= last; row++) {
      const start = starts[row - 1];
      const end = row < starts.length ? starts[row] - 1 : text.length;
      const strip = text.slice(start, Math.min(end, start + MINIMAP_ROW_CHARACTERS));
      html.push('<span class="minimap-line">' + (strip.length ? escapeHtml(strip) : " ") + "</span>");
    }
    return html;
  }

  render(text: string): void {
    this.dropLaterRender();
    if (!this.shown()) {
      this.clear();
      return;
    }
    // Of a long document only the strips in the track's view are made (by updateViewport below).
    rowsOf(this.content()).setRows(this.rowsHtml(text, 1, rowIndex(text).starts.length), false, { first: 1, last: 0 });
    this.markSearchResults(text);
    this.updateViewport();
  }

  /// Empties the strips and makes them again three frames later, from the
  /// active tab's text then: a tab's entry hides its loader in the second
  /// frame and shows the strips in the frame after, and making a thousand
  /// rows of 3 px text (their markup, elements and style) would cost it tens
  /// of milliseconds before its first frame. A render meanwhile makes them
  /// at once and drops this one.
  renderPaintedLater(): void {
    this.showHeldPaint();
    this.dropLaterRender();
    this.clear();
    const content = this.content();
    const wait = (frames: number) => {
      this.laterRender = requestAnimationFrame(() => {
        if (frames > 1) return wait(frames - 1);
        this.laterRender = null;
        const tab = this.parts.host.activeTab();
        if (tab && this.content() === content) this.render(tab.text);
      });
    };
    wait(PAINT_LATER_FRAMES);
  }

  private laterRender: number | null = null;

  /// Makes at once the strips `renderPaintedLater` left for later, from
  /// `text` (a tab left before they were made keeps them in its view).
  finishLaterRender(text: string): void {
    if (this.laterRender !== null) this.render(text);
  }

  private dropLaterRender(): void {
    if (this.laterRender !== null) cancelAnimationFrame(this.laterRender);
    this.laterRender = null;
  }

  /// The rows in place are painted `frames` frames later (a kept view's
  /// strips, whose paint the first frame of a switch to it need not wait for).
  holdPaint(frames = PAINT_LATER_FRAMES): void {
    this.showHeldPaint();
    const content = this.content();
    content.dataset.paint = "later";
    const held: NonNullable<Minimap["heldPaint"]> = { content, frame: 0 };
    const wait = (frames: number) => {
      held.frame = requestAnimationFrame(() => (frames > 1 ? wait(frames - 1) : this.showHeldPaint()));
    };
    wait(frames);
    this.heldPaint = held;
  }

  private showHeldPaint(): void {
    const held = this.heldPaint;
    if (!held) return;
    this.heldPaint = null;
    cancelAnimationFrame(held.frame);
    delete held.content.dataset.paint;
  }

  replaceRow(text: string, row: number): void {
    if (!this.shown()) return;
    const span = rowsOf(this.content()).get(row);
    if (!span) return;
    const starts = rowIndex(text).starts;
    const start = starts[row - 1];
    const end = row < starts.length ? starts[row] - 1 : text.length;
    const strip = text.slice(start, Math.min(end, start + MINIMAP_ROW_CHARACTERS));
    span.textContent = strip.length ? strip : " ";
  }

  markSearchResults(text: string): void {
    const content = rowsOf(this.content());
    for (const row of this.searchRows) content.get(row)?.classList.remove("is-search-result", "is-active-search-result");
    this.searchRows = [];
    if (!this.shown()) return;
    const { ranges, current } = this.parts.features.searchMatches();
    let row = 1;
    let at = 0;
    let last = -1;
    ranges.forEach((range, index) => {
      for (let lf = text.indexOf("\n", at); lf !== -1 && lf < range.start; lf = text.indexOf("\n", lf + 1)) {
        row++;
        at = lf + 1;
      }
      const span = content.get(row);
      if (span && row !== last) {
        span.classList.add("is-search-result");
        this.searchRows.push(row);
        last = row;
      }
      if (span && index === current) span.classList.add("is-active-search-result");
    });
  }

  updateViewport(): void {
    if (!this.shown()) return;
    const el = this.parts.el;
    const track = el.minimapTrack;
    const trackHeight = track.clientHeight;
    if (trackHeight <= 0) return;
    const rows = rowsOf(this.content()).length || 1;
    const editor = el.editor;
    const layout = minimapLayout(rows, trackHeight, editor.scrollHeight, editor.clientHeight, editor.scrollTop);
    el.minimapScrollContent.style.height = `${Math.max(trackHeight, layout.contentHeight)}px`;
    if (layout.scale !== this.lastScale) {
      this.lastScale = layout.scale;
      this.content().style.transform = `scaleY(${layout.scale})`;
      this.applyContrast();
      track.dataset.contentScale = String(layout.scale);
    }
    el.minimapViewport.style.height = `${layout.viewportHeight}px`;
    el.minimapViewport.style.transform = `translateY(${layout.viewportTop}px)`;
    track.dataset.contentHeight = String(layout.contentHeight);
    track.dataset.maximumCompressedRows = String(MINIMAP_MAX_COMPRESSED_ROWS);
    track.dataset.maxScrollTop = String(layout.maxTrackScroll);
    if (!this.dragging) track.scrollTop = layout.trackScroll;
    // The strips in view, and a quarter of a track of them either side.
    const pitch = MINIMAP_ROW_HEIGHT * layout.scale;
    const scroll = this.dragging ? track.scrollTop : layout.trackScroll;
    const shownRows = Math.ceil(trackHeight / pitch);
    const margin = Math.ceil(shownRows / 4);
    const first = Math.floor(scroll / pitch) + 1;
    rowsOf(this.content()).make(first - margin, first + shownRows + margin);
    this.nearRows = { first: first - 2 * margin - ROW_CHUNK, last: first + shownRows + 2 * margin + ROW_CHUNK };
  }

  /// The strips made last near the track's view, with a wider margin: those beyond it may be unmade.
  private nearRows: { first: number; last: number } | null = null;

  unmakeAwayFromView(): void {
    // As many strips away from the view stay made as about two views of the track hold.
    const near = this.nearRows;
    if (this.shown() && near) rowsOf(this.content()).unmakeAway(near.first, near.last, 2 * (near.last - near.first + 1));
  }

  /// Recomputes the rendered text colour for the current scale (also after a theme change).
  applyContrast(): void {
    const theme = this.parts.host.syntaxTheme();
    const { colour, multiplier } = minimapTextColour(theme.minimapBackground, theme.minimapText, this.lastScale < 0 ? 1 : this.lastScale);
    this.parts.el.minimapTrack.dataset.textContrastMultiplier = String(multiplier);
    // Every strip restyles when the colour changes; most scale changes leave it as it was.
    if (colour === this.lastColour) return;
    this.lastColour = colour;
    // Set on the track, not the root: a custom property changed on the root
    // restyles every row of every layer, which costs hundreds of milliseconds
    // on a long document each time the scale changes.
    this.parts.el.minimapTrack.style.setProperty("--minimap-rendered-text-color", colour);
  }

  private scrollEditorTo(clientY: number): void {
    const el = this.parts.el;
    const track = el.minimapTrack;
    const box = track.getBoundingClientRect();
    const content = parseFloat(track.dataset.contentHeight ?? "") || track.clientHeight || 1;
    const editor = el.editor;
    editor.scrollTop = scrollTopForPointer(clientY, box.top, box.height, track.scrollTop, content, Math.max(0, editor.scrollHeight - editor.clientHeight));
    this.parts.layout.syncLayers();
  }

  private edgeLoop(): void {
    const track = this.parts.el.minimapTrack;
    const box = track.getBoundingClientRect();
    const y = this.pointerY;
    const distance = y < box.top ? box.top - y : y > box.bottom ? y - box.bottom : 0;
    if (!this.dragging || distance === 0) {
      this.edgeFrame = null;
      return;
    }
    const step = Math.min(24, Math.max(1, distance * 0.35)) * (y < box.top ? -1 : 1);
    const before = track.scrollTop;
    track.scrollTop = Math.max(0, Math.min(track.scrollHeight - track.clientHeight, before + step));
    this.scrollEditorTo(y);
    if (track.scrollTop === before) {
      this.edgeFrame = null;
      return;
    }
    this.edgeFrame = requestAnimationFrame(() => this.edgeLoop());
  }

  attach(): void {
    const el = this.parts.el;
    const target = el.minimapScrollContent;
    target.addEventListener("pointerdown", (event) => {
      if (event.button !== 0 || !this.shown()) return;
      this.dragging = true;
      target.setPointerCapture?.(event.pointerId);
      this.pointerY = event.clientY;
      this.scrollEditorTo(event.clientY);
      event.preventDefault();
    });
    target.addEventListener("pointermove", (event) => {
      if (!this.dragging) return;
      this.pointerY = event.clientY;
      this.scrollEditorTo(event.clientY);
      if (this.edgeFrame === null) this.edgeFrame = requestAnimationFrame(() => this.edgeLoop());
    });
    const end = (event: PointerEvent) => {
      if (!this.dragging) return;
      this.dragging = false;
      if (this.edgeFrame !== null) cancelAnimationFrame(this.edgeFrame);
      this.edgeFrame = null;
      target.releasePointerCapture?.(event.pointerId);
      this.updateViewport();
    };
    target.addEventListener("pointerup", end);
    target.addEventListener("pointercancel", end);
    el.minimapOpen?.addEventListener("click", () => {
      this.store(true);
      this.applyVisibility();
      this.render(this.parts.host.activeTab()?.text ?? "");
    });
    el.minimapClose?.addEventListener("click", () => {
      this.store(false);
      this.applyVisibility();
    });
    el.minimapRefresh?.addEventListener("click", () => this.refresh());
  }

  async refresh(): Promise<void> {
    const button = this.parts.el.minimapRefresh as HTMLButtonElement | null;
    if (this.refreshing || !this.shown()) return;
    this.refreshing = true;
    if (button) {
      button.disabled = true;
      button.dataset.loading = "true";
      button.setAttribute("aria-busy", "true");
    }
    await new Promise(requestAnimationFrame);
    this.render(this.parts.host.activeTab()?.text ?? "");
    await new Promise(requestAnimationFrame);
    this.updateViewport();
    if (button) {
      button.disabled = false;
      delete button.dataset.loading;
      button.removeAttribute("aria-busy");
    }
    this.refreshing = false;
  }
}
