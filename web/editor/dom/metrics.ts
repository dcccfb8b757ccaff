/// Reads the text area's computed metrics (line height, paddings, font),
/// cached until the view settings, the wrap mode or the pane's size change.

export interface TextMetrics {
  lineHeight: number;
  paddingTop: number;
  paddingLeft: number;
  paddingRight: number;
  fontSize: number;
  font: string;
  letterSpacing: number;
  characterWidth: number;
  tabSize: number;
}

let canvasContext: CanvasRenderingContext2D | null | undefined;

function measureContext(): CanvasRenderingContext2D | null {
  if (canvasContext === undefined) {
    try {
      canvasContext = document.createElement("canvas").getContext("2d");
    } catch {
      canvasContext = null;
    }
  }
  return canvasContext;
}

function px(value: string, fallback: number): number {
  const parsed = parseFloat(value);
  return Number.isFinite(parsed) ? parsed : fallback;
}

export function readMetrics(element: HTMLElement): TextMetrics {
  const style = getComputedStyle(element);
  const fontSize = px(style.fontSize, 15);
  let lineHeight = px(style.lineHeight, NaN);
  if (!Number.isFinite(lineHeight)) lineHeight = 24;
  const letterSpacing = px(style.letterSpacing, 0);
  const font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
  let width = 0;
  const context = measureContext();
  if (context) {
    context.font = font;
    width = context.measureText("0").width;
  }
  if (!(width > 0)) width = fontSize > 0 ? fontSize * 0.6 : 8;
  const tabSize = parseInt(style.tabSize || "4", 10);
  return {
    lineHeight,
    paddingTop: px(style.paddingTop, 0),
    paddingLeft: px(style.paddingLeft, 20),
    paddingRight: px(style.paddingRight, 20),
    fontSize,
    font,
    letterSpacing,
    characterWidth: Math.max(1, width + letterSpacing),
    tabSize: Number.isFinite(tabSize) && tabSize > 0 ? tabSize : 4,
  };
}

export class MetricsCache {
  private cached: TextMetrics | null = null;
  constructor(private element: HTMLElement) {}

  get(): TextMetrics {
    if (!this.cached) this.cached = readMetrics(this.element);
    return this.cached;
  }

  invalidate(): void {
    this.cached = null;
  }
}
