/// The colour picker popover (saturation and brightness field, hue strip,
/// hex and RGB fields, Insert) and the swatches over colour literals.
import "./colors.css";
import { editor } from "../index.ts";
import type { EditorFeatures } from "../features.ts";
import { addRowDecorations } from "../hooks.ts";
import { byId } from "../../shell/elements.ts";
import { startupSteps } from "../../shell/startup.ts";
import { closePopover, configurePopover } from "../../shell/popovers.ts";
import { syntaxTheme } from "../../shell/themes.ts";
import { backgroundFrom, hexText } from "./color-literals.ts";
import { rowSwatches } from "./color-swatches.ts";
import { insertAtCarets } from "./carets.ts";
import {
  INITIAL_HSV,
  colorFromChannelFields,
  colorFromHexField,
  fieldPoint,
  hsvToRgb,
  rgbToHsv,
  stripHue,
  type Hsv,
  type Rgb,
} from "./color-model.ts";

/// The editor's features object, handed over when the feature is bound.
let features: EditorFeatures;

/// The picker's colour, for the life of the page.
const state: Hsv = { ...INITIAL_HSV };

interface PickerElements {
  preview: HTMLElement;
  value: HTMLInputElement;
  field: HTMLElement;
  fieldThumb: HTMLElement;
  hue: HTMLElement;
  hueThumb: HTMLElement;
  red: HTMLInputElement;
  green: HTMLInputElement;
  blue: HTMLInputElement;
}

function pickerElements(): PickerElements {
  return {
    preview: byId("color-preview"),
    value: byId<HTMLInputElement>("color-value"),
    field: byId("color-field"),
    fieldThumb: byId("color-field-thumb"),
    hue: byId("hue-strip"),
    hueThumb: byId("hue-thumb"),
    red: byId<HTMLInputElement>("color-red"),
    green: byId<HTMLInputElement>("color-green"),
    blue: byId<HTMLInputElement>("color-blue"),
  };
}

/// The picker's colour as it is inserted: `#` and six upper-case hex digits.
export function pickerColor(): string {
  return hexText(hsvToRgb(state));
}

/// Shows the state in every field, the thumbs and the preview. The field
/// being typed in keeps its text while it reads as the value it gave.
function drawPicker(typing: HTMLInputElement | null = null): void {
  const el = pickerElements();
  const rgb = hsvToRgb(state);
  const hex = hexText(rgb);
  el.preview.style.setProperty("--color-preview", hex);
  if (typing !== el.value) el.value.value = hex;
  for (const [input, channel] of [[el.red, rgb.red], [el.green, rgb.green], [el.blue, rgb.blue]] as const) {
    const keep = input === typing && (input.value.trim() === "" || Math.round(Number.parseFloat(input.value)) === channel);
    if (!keep) input.value = String(channel);
  }
  const pureHue = hexText(hsvToRgb({ hue: state.hue, saturation: 100, value: 100 }));
  el.field.style.setProperty("--color-field-hue", pureHue);
  el.fieldThumb.style.left = `${state.saturation}%`;
  el.fieldThumb.style.top = `${100 - state.value}%`;
  el.field.setAttribute("aria-valuetext", hex);
  el.hueThumb.style.left = `${(state.hue / 360) * 100}%`;
  el.hue.setAttribute("aria-valuenow", String(Math.round(state.hue)));
}

function applyRgb(rgb: Rgb, typing: HTMLInputElement | null): void {
  Object.assign(state, rgbToHsv(rgb));
  drawPicker(typing);
}

function swallowClick(event: MouseEvent): void {
  event.stopPropagation();
}

/// Pressing and dragging on `element` (pointer captured) reports where the
/// pointer is, as fractions of the element's width and height.
function bindDrag(element: HTMLElement, moved: (across: number, down: number) => void): void {
  const report = (event: PointerEvent) => {
    const box = element.getBoundingClientRect();
    moved(box.width ? (event.clientX - box.left) / box.width : 0, box.height ? (event.clientY - box.top) / box.height : 0);
    drawPicker();
  };
  element.addEventListener("pointerdown", (event) => {
    if (event.button !== 0) return;
    event.preventDefault();
    element.setPointerCapture(event.pointerId);
    report(event);
  });
  element.addEventListener("pointermove", (event) => {
    if (element.hasPointerCapture(event.pointerId)) report(event);
  });
  const release = (event: PointerEvent) => {
    if (!element.hasPointerCapture(event.pointerId)) return;
    element.releasePointerCapture(event.pointerId);
    // A drag let go outside the panel ends in a click there, which would close it.
    window.addEventListener("click", swallowClick, { capture: true, once: true });
    setTimeout(() => window.removeEventListener("click", swallowClick, { capture: true }), 0);
  };
  element.addEventListener("pointerup", release);
  element.addEventListener("pointercancel", release);
}


/// Writes the picker's colour at the carets, closes the panel and gives the
/// text area the focus back. The search state is left as it is.
export function insertPickedColor(): void {
  const color = pickerColor();
  closePopover("color");
  if (features.caretCount() >= 2) insertAtCarets(color);
  else editor.insertAtCaret(color);
  editor.focus();
}

export function bindColorPicker(to: EditorFeatures): void {
  features = to;
  const el = pickerElements();
  configurePopover("color", { onOpen: () => drawPicker() });
  startupSteps.drawColorPicker = () => drawPicker();
  bindDrag(el.field, (across, down) => Object.assign(state, fieldPoint(across, down)));
  bindDrag(el.hue, (across) => {
    state.hue = stripHue(across);
  });
  el.value.addEventListener("input", () => {
    const rgb = colorFromHexField(el.value.value);
    if (rgb) applyRgb(rgb, el.value);
  });
  for (const input of [el.red, el.green, el.blue]) {
    input.addEventListener("input", () => applyRgb(colorFromChannelFields(el.red.value, el.green.value, el.blue.value), input));
  }
  byId("insert-color").addEventListener("click", (event) => {
    event.stopPropagation();
    insertPickedColor();
  });
  addRowDecorations(features, (rowText, rowStart, segments) => rowSwatches(rowText, rowStart, segments, backgroundFrom(syntaxTheme.editorBackground)));
}
