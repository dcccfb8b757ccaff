/// The preview's own look: the stored record, its normalising, the steps of
/// its numbers and the custom properties it sets.

export type ThemeSection = "preview" | "code" | "outline";
export type ColourField = "background" | "text" | "comment";
export type NumberField = "fontSize" | "letterSpacing" | "lineHeight" | "contentWidth";

export interface PreviewTheme {
  autoExpandOutline: boolean;
  preview: { background: string; text: string; fontSize: number; letterSpacing: number; lineHeight: number; contentWidth: number };
  code: { background: string; text: string; comment: string; fontSize: number; letterSpacing: number; lineHeight: number };
  outline: { background: string; text: string; fontSize: number; letterSpacing: number; lineHeight: number };
}

export const THEME_SECTIONS: readonly ThemeSection[] = ["preview", "code", "outline"];

export function defaultPreviewTheme(): PreviewTheme {
  return {
    autoExpandOutline: true,
    preview: { background: "#2E2E2E", text: "#E4E2E2", fontSize: 14.4, letterSpacing: 0, lineHeight: 1.65, contentWidth: 760 },
    code: { background: "#45474A", text: "#E4E2E2", comment: "#1A1A1A", fontSize: 12.96, letterSpacing: 0, lineHeight: 1.65 },
    outline: { background: "#505760", text: "#E4E2E2", fontSize: 12, letterSpacing: -0.4, lineHeight: 1 },
  };
}

/// Bounds and step of each number field.
export const NUMBER_BOUNDS: Record<NumberField, { min: number; max: number; step: number; unit: string }> = {
  fontSize: { min: 10, max: 48, step: 1, unit: "px" },
  letterSpacing: { min: -1, max: 8, step: 0.1, unit: "px" },
  lineHeight: { min: 1, max: 3, step: 0.05, unit: "" },
  contentWidth: { min: 240, max: 2400, step: 40, unit: "px" },
};

const COLOUR = /^#[0-9a-f]{6}$/i;

export function isColourField(field: string): field is ColourField {
  return field === "background" || field === "text" || field === "comment";
}

/// A colour as kept: upper case, or null when it is not "#" and six hex digits.
export function normalColour(value: unknown): string | null {
  return typeof value === "string" && COLOUR.test(value) ? value.toUpperCase() : null;
}

function round2(value: number): number {
  return Math.round(value * 100) / 100;
}

export function clampNumber(field: NumberField, value: number): number {
  const { min, max } = NUMBER_BOUNDS[field];
  return round2(Math.min(max, Math.max(min, value)));
}

/// The value one step up (+1) or down (−1), clamped and rounded.
export function stepNumber(field: NumberField, value: number, direction: 1 | -1): number {
  return clampNumber(field, value + direction * NUMBER_BOUNDS[field].step);
}

/// The stored text as a full record: fields of the wrong type or shape take
/// their defaults, numbers are clamped, unknown keys are dropped.
export function parsePreviewTheme(stored: string | null): PreviewTheme {
  const theme = defaultPreviewTheme();
  let data: unknown = {};
  try {
    data = stored === null ? {} : JSON.parse(stored);
  } catch {
    return theme;
  }
  if (typeof data !== "object" || data === null || Array.isArray(data)) return theme;
  const record = data as Record<string, unknown>;
  if (typeof record.autoExpandOutline === "boolean") theme.autoExpandOutline = record.autoExpandOutline;
  for (const section of THEME_SECTIONS) {
    const given = record[section];
    if (typeof given !== "object" || given === null || Array.isArray(given)) continue;
    const target = theme[section] as unknown as Record<string, string | number>;
    for (const field of Object.keys(target)) {
      const value = (given as Record<string, unknown>)[field];
      if (isColourField(field)) {
        const colour = normalColour(value);
        if (colour) target[field] = colour;
      } else if (typeof value === "number" && Number.isFinite(value)) {
        target[field] = clampNumber(field as NumberField, value);
      }
    }
  }
  return theme;
}

/// "--md-" + section + "-" + the field in kebab case, with its value.
export function themeProperties(theme: PreviewTheme): [string, string][] {
  const out: [string, string][] = [];
  for (const section of THEME_SECTIONS) {
    for (const [field, value] of Object.entries(theme[section])) {
      const name = `--md-${section}-${field.replace(/[A-Z]/g, (c) => "-" + c.toLowerCase())}`;
      out.push([name, typeof value === "number" ? `${value}${NUMBER_BOUNDS[field as NumberField].unit}` : value]);
    }
  }
  return out;
}
