/// The minimap's pure layout: scale, content height, viewport box and track
/// scroll, and the text contrast used when rows are shrunk.

export const MINIMAP_ROW_HEIGHT = 4;
export const MINIMAP_MAX_COMPRESSED_ROWS = 1000;
export const MINIMAP_ROW_CHARACTERS = 240;

export interface MinimapLayout {
  scale: number;
  contentHeight: number;
  viewportHeight: number;
  viewportTop: number;
  maxTrackScroll: number;
  trackScroll: number;
}

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

export function minimapLayout(
  rows: number,
  trackHeight: number,
  scrollHeight: number,
  clientHeight: number,
  scrollTop: number,
): MinimapLayout {
  const R = Math.max(1, rows);
  const T = Math.max(1, trackHeight);
  const S = Math.max(1, scrollHeight);
  const natural = R * MINIMAP_ROW_HEIGHT;
  const minimumScale = Math.min(1, T / (MINIMAP_MAX_COMPRESSED_ROWS * MINIMAP_ROW_HEIGHT));
  const scale = Math.min(1, Math.max(minimumScale, T / natural));
  const H = natural * scale;
  const D = Math.max(0, S - clientHeight);
  const v = clamp((clientHeight / S) * H, Math.min(H, 24), H);
  const y = (D > 0 ? clamp(scrollTop / D, 0, 1) : 0) * Math.max(0, H - v);
  const M = Math.max(0, H - T);
  return { scale, contentHeight: H, viewportHeight: v, viewportTop: y, maxTrackScroll: M, trackScroll: clamp(y + v / 2 - T / 2, 0, M) };
}

export function contrastMultiplier(scale: number): number {
  const s = clamp(scale, 0.01, 1);
  if (s >= 0.32) return 1;
  return clamp(1 + 0.3 * Math.log2(0.32 / s), 1, 2);
}

function parseHex(colour: string): number[] | null {
  const match = /^#([0-9a-f]{6})$/i.exec(colour.trim());
  if (!match) return null;
  const value = parseInt(match[1], 16);
  return [(value >> 16) & 255, (value >> 8) & 255, value & 255];
}

/// The rendered text colour pushed away from the background by the multiplier.
export function minimapTextColour(background: string, text: string, scale: number): { colour: string; multiplier: number } {
  const bg = parseHex(background);
  const fg = parseHex(text);
  if (!bg || !fg) return { colour: text, multiplier: 1 };
  const multiplier = contrastMultiplier(scale);
  const channels = bg.map((b, i) => clamp(Math.round(b + (fg[i] - b) * multiplier), 0, 255));
  return { colour: "#" + channels.map((c) => c.toString(16).padStart(2, "0")).join("").toUpperCase(), multiplier };
}

/// The editor's scrollTop for a pointer at `y` in the minimap track.
export function scrollTopForPointer(y: number, trackTop: number, trackHeight: number, trackScroll: number, contentHeight: number, maxEditorScroll: number): number {
  const clampedY = clamp(y, trackTop, trackTop + trackHeight);
  const fraction = clamp((clampedY - trackTop + trackScroll) / Math.max(1, contentHeight), 0, 1);
  return fraction * maxEditorScroll;
}
