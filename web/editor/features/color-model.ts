/// The colour picker's model: a colour held as hue, saturation and value,
/// the conversions to and from red, green and blue, and what the picker's
/// fields accept.
import { hexText, parseHexColor } from "./color-literals.ts";

export interface Hsv {
  /// 0..360
  hue: number;
  /// 0..100
  saturation: number;
  /// 0..100
  value: number;
}

export interface Rgb {
  red: number;
  green: number;
  blue: number;
}

/// The picker's colour when the page starts: #C4A527.
export const INITIAL_HSV: Readonly<Hsv> = { hue: 48, saturation: 80, value: 77 };

export function clamp(value: number, low: number, high: number): number {
  return Number.isFinite(value) ? Math.max(low, Math.min(high, value)) : low;
}

/// Each channel rounded and clamped to 0..255.
export function hsvToRgb({ hue, saturation, value }: Hsv): Rgb {
  const v = value / 100;
  const chroma = v * (saturation / 100);
  const sector = (((hue % 360) + 360) % 360) / 60;
  const x = chroma * (1 - Math.abs((sector % 2) - 1));
  const [r, g, b] =
    sector < 1 ? [chroma, x, 0] : sector < 2 ? [x, chroma, 0] : sector < 3 ? [0, chroma, x] : sector < 4 ? [0, x, chroma] : sector < 5 ? [x, 0, chroma] : [chroma, 0, x];
  const m = v - chroma;
  const byte = (c: number) => clamp(Math.round((c + m) * 255), 0, 255);
  return { red: byte(r), green: byte(g), blue: byte(b) };
}

export function rgbToHsv({ red, green, blue }: Rgb): Hsv {
  const r = red / 255;
  const g = green / 255;
  const b = blue / 255;
  const max = Math.max(r, g, b);
  const delta = max - Math.min(r, g, b);
  let hue = 0;
  if (delta > 0) {
    if (max === r) hue = 60 * (((g - b) / delta) % 6);
    else if (max === g) hue = 60 * ((b - r) / delta + 2);
    else hue = 60 * ((r - g) / delta + 4);
  }
  if (hue < 0) hue += 360;
  return { hue, saturation: max === 0 ? 0 : (delta / max) * 100, value: max * 100 };
}

/// The colour text the picker inserts and its field shows: `#` and six upper-case hex digits.
export function hsvHex(hsv: Hsv): string {
  return hexText(hsvToRgb(hsv));
}

/// The hex field's text as a colour: exactly `#` and six hex digits once trimmed; else null.
export function colorFromHexField(text: string): Rgb | null {
  const value = text.trim().toUpperCase();
  if (!/^#[0-9A-F]{6}$/.test(value)) return null;
  return parseHexColor(value);
}

/// The red, green and blue fields' texts as a colour, each clamped to 0..255.
export function colorFromChannelFields(red: string, green: string, blue: string): Rgb {
  const read = (text: string) => Math.round(clamp(Number.parseFloat(text), 0, 255));
  return { red: read(red), green: read(green), blue: read(blue) };
}

/// Saturation and value from a point in the field (0..1 across, 0..1 down).
export function fieldPoint(across: number, down: number): Pick<Hsv, "saturation" | "value"> {
  return { saturation: clamp(across, 0, 1) * 100, value: (1 - clamp(down, 0, 1)) * 100 };
}

/// The hue from a point on the strip (0..1 across).
export function stripHue(across: number): number {
  return clamp(across, 0, 1) * 360;
}
