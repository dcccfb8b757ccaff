/// Colour arithmetic of the themes: parsing, relative luminance and contrast
/// (WCAG 2), and the contrasting surface for highlight colours.

export interface Rgb {
  r: number;
  g: number;
  b: number;
}

const sixDigits = /^#[0-9a-fA-F]{6}$/;

/// A theme colour: "#" and six hexadecimal digits, after trimming; returned upper-case.
export function normalizeThemeColor(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const trimmed = value.trim();
  return sixDigits.test(trimmed) ? trimmed.toUpperCase() : null;
}

/// Reads "#RRGGBB" only.
export function parseHexColor(value: string): Rgb | null {
  const normal = normalizeThemeColor(value);
  if (!normal) return null;
  return {
    r: parseInt(normal.slice(1, 3), 16),
    g: parseInt(normal.slice(3, 5), 16),
    b: parseInt(normal.slice(5, 7), 16),
  };
}

/// Reads 3, 4, 6 or 8 hexadecimal digits (short forms doubled, alpha ignored).
export function parseLooseHexColor(value: string): Rgb | null {
  const match = /^#([0-9a-fA-F]+)$/.exec(value.trim());
  if (!match) return null;
  let digits = match[1];
  if (digits.length === 3 || digits.length === 4) digits = [...digits].map((digit) => digit + digit).join("");
  if (digits.length !== 6 && digits.length !== 8) return null;
  return {
    r: parseInt(digits.slice(0, 2), 16),
    g: parseInt(digits.slice(2, 4), 16),
    b: parseInt(digits.slice(4, 6), 16),
  };
}

export function formatHexColor({ r, g, b }: Rgb): string {
  const channel = (value: number) => Math.min(255, Math.max(0, Math.round(value))).toString(16).padStart(2, "0");
  return `#${channel(r)}${channel(g)}${channel(b)}`.toUpperCase();
}

function linear(channel: number): number {
  const c = channel / 255;
  return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}

export function relativeLuminance({ r, g, b }: Rgb): number {
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

export function contrastRatio(first: Rgb, second: Rgb): number {
  const a = relativeLuminance(first);
  const b = relativeLuminance(second);
  const lighter = Math.max(a, b);
  const darker = Math.min(a, b);
  return (lighter + 0.05) / (darker + 0.05);
}

const black: Rgb = { r: 0, g: 0, b: 0 };
const white: Rgb = { r: 255, g: 255, b: 255 };

function mix(from: Rgb, to: Rgb, weight: number): Rgb {
  return {
    r: from.r + weight * (to.r - from.r),
    g: from.g + weight * (to.g - from.g),
    b: from.b + weight * (to.b - from.b),
  };
}

export interface ContrastSurface {
  surface: string;
  text: string;
  outline: string;
}

/// A surface for a highlight colour that keeps at least `minimum` contrast with the
/// background: the colour itself, or the colour mixed towards black or white.
export function contrastSurface(colour: string, background: string, minimum = 3): ContrastSurface {
  const base = parseHexColor(colour) ?? { r: 0x53, g: 0xa6, b: 0xff };
  const ground = parseHexColor(background) ?? { r: 0x2b, g: 0x34, b: 0x40 };
  const extreme = contrastRatio(black, ground) >= contrastRatio(white, ground) ? black : white;
  const mixed = contrastRatio(base, ground) < minimum;
  let surfaceRgb = base;
  if (mixed) {
    let low = 0;
    let high = 1;
    for (let step = 0; step < 16; step++) {
      const middle = (low + high) / 2;
      if (contrastRatio(mix(base, extreme, middle), ground) >= minimum) high = middle;
      else low = middle;
    }
    surfaceRgb = mix(base, extreme, high);
  }
  const surface = formatHexColor(surfaceRgb);
  const rounded = parseHexColor(surface) as Rgb;
  const text = contrastRatio(black, rounded) >= contrastRatio(white, rounded) ? "#000000" : "#FFFFFF";
  const outline = mixed ? formatHexColor(extreme) : surface;
  return { surface, text, outline };
}

/// Text colour on the active find match: white on a dark match colour.
export function activeReplaceTextColor(colour: string): string {
  const rgb = parseLooseHexColor(colour);
  if (!rgb) return "#111111";
  return relativeLuminance(rgb) < 0.5 ? "#FFFFFF" : "#111111";
}

export interface TooltipColors {
  bg: string;
  text: string;
  border: string;
  shadow: string;
}

/// Whether a background makes a dark theme (relative luminance below 0.5); null when unreadable.
export function isDarkBackground(background: string): boolean | null {
  const rgb = parseLooseHexColor(background);
  return rgb ? relativeLuminance(rgb) < 0.5 : null;
}

/// The colour scheme the engine draws its own parts of controls in (check marks,
/// pickers, popup lists) for a background: dark on a dark theme; null when unreadable.
export function colorSchemeFor(background: string): "dark" | "light" | null {
  const dark = isDarkBackground(background);
  return dark === null ? null : dark ? "dark" : "light";
}

/// Tooltip colours for a background: light tooltips on dark themes; null when unreadable.
export function tooltipColors(background: string): TooltipColors | null {
  const dark = isDarkBackground(background);
  if (dark === null) return null;
  if (dark) {
    return { bg: "#F4F7FB", text: "#1C2633", border: "#D6DEE8", shadow: "rgba(0, 0, 0, 0.32)" };
  }
  return { bg: "#1C2633", text: "#FFFFFF", border: "#384657", shadow: "rgba(28, 38, 51, 0.2)" };
}
