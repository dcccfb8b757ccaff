// What is on the screen as the X server holds it: Xvfb keeps its framebuffer
// as an XWD file (run.sh starts it with -fbdir), readable while the app's
// window is held and WebDriver could take no screenshot of it.
import fs from "node:fs";

const HEADER_FIELDS = 25;

function framebufferFile() {
  const file = process.env.PAVIX_E2E_FRAMEBUFFER;
  if (!file) throw new Error("PAVIX_E2E_FRAMEBUFFER is not set: run the test through tests/e2e/run.sh");
  return file;
}

/// The screen now: {width, height, pixel(x, y) -> {r, g, b}}.
export function readScreen(file = framebufferFile()) {
  const data = fs.readFileSync(file);
  // The header is 25 32-bit fields, big-endian as the format writes them.
  let read = (index) => data.readUInt32BE(index * 4);
  if (read(1) !== 7) read = (index) => data.readUInt32LE(index * 4);
  if (read(1) !== 7) throw new Error(`${file} is no XWD file of version 7`);
  const [headerSize, , format, , width, height, , byteOrder, , , , bitsPerPixel, bytesPerLine] =
    Array.from({ length: HEADER_FIELDS }, (_, index) => read(index));
  const [redMask, greenMask, blueMask] = [read(14), read(15), read(16)];
  const colours = read(19);
  if (format !== 2 || bitsPerPixel !== 32) throw new Error(`unsupported XWD layout: format ${format}, ${bitsPerPixel} bits per pixel`);
  const start = headerSize + colours * 12;
  const shift = (mask) => 31 - Math.clz32(mask & -mask);
  const channel = (value, mask) => ((value & mask) >>> shift(mask)) & 0xff;
  return {
    width,
    height,
    pixel(x, y) {
      const offset = start + y * bytesPerLine + x * 4;
      const value = byteOrder === 0 ? data.readUInt32LE(offset) : data.readUInt32BE(offset);
      return { r: channel(value, redMask), g: channel(value, greenMask), b: channel(value, blueMask) };
    },
  };
}

/// How many pixels of `rect` ({x, y, width, height}, screen pixels) are
/// within `tolerance` of `colour` ({r, g, b}) in every channel.
export function countColour(screen, rect, colour, tolerance = 24) {
  let count = 0;
  const right = Math.min(screen.width, Math.round(rect.x + rect.width));
  const bottom = Math.min(screen.height, Math.round(rect.y + rect.height));
  for (let y = Math.max(0, Math.round(rect.y)); y < bottom; y += 1) {
    for (let x = Math.max(0, Math.round(rect.x)); x < right; x += 1) {
      const p = screen.pixel(x, y);
      if (Math.abs(p.r - colour.r) <= tolerance && Math.abs(p.g - colour.g) <= tolerance && Math.abs(p.b - colour.b) <= tolerance) count += 1;
    }
  }
  return count;
}

/// {r, g, b} of a CSS colour as getComputedStyle gives it ("rgb(1, 2, 3)" or "rgba(…)").
export function parseCssColour(text) {
  const match = /rgba?\((\d+),\s*(\d+),\s*(\d+)/.exec(text);
  if (!match) throw new Error(`not an rgb colour: ${text}`);
  return { r: Number(match[1]), g: Number(match[2]), b: Number(match[3]) };
}
