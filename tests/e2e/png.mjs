// Reads the pixels of a WebDriver screenshot (PNG, 8 bits per channel, RGB or
// RGBA, not interlaced), so tests can check what the page really drew.
import zlib from "node:zlib";

const SIGNATURE = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);

/// {width, height, pixel(x, y) -> {r, g, b}} of a PNG given as a Buffer or base64 text.
export function decodePng(input) {
  const data = typeof input === "string" ? Buffer.from(input, "base64") : input;
  if (!data.subarray(0, 8).equals(SIGNATURE)) throw new Error("not a PNG");
  let width = 0;
  let height = 0;
  let channels = 0;
  const compressed = [];
  for (let offset = 8; offset < data.length; ) {
    const length = data.readUInt32BE(offset);
    const type = data.toString("latin1", offset + 4, offset + 8);
    const body = data.subarray(offset + 8, offset + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const [depth, colourType, , , interlace] = body.subarray(8, 13);
      if (depth !== 8 || interlace !== 0 || (colourType !== 2 && colourType !== 6)) {
        throw new Error(`unsupported PNG: depth ${depth}, colour type ${colourType}, interlace ${interlace}`);
      }
      channels = colourType === 6 ? 4 : 3;
    } else if (type === "IDAT") {
      compressed.push(body);
    } else if (type === "IEND") {
      break;
    }
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(compressed));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = pixels.subarray(y * stride, (y + 1) * stride);
    const above = y > 0 ? pixels.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let i = 0; i < stride; i++) {
      const left = i >= channels ? out[i - channels] : 0;
      const up = above[i];
      const upLeft = i >= channels ? above[i - channels] : 0;
      let value = line[i];
      if (filter === 1) value += left;
      else if (filter === 2) value += up;
      else if (filter === 3) value += (left + up) >> 1;
      else if (filter === 4) {
        const estimate = left + up - upLeft;
        const [a, b, c] = [Math.abs(estimate - left), Math.abs(estimate - up), Math.abs(estimate - upLeft)];
        value += a <= b && a <= c ? left : b <= c ? up : upLeft;
      } else if (filter !== 0) throw new Error(`bad PNG filter ${filter}`);
      out[i] = value & 255;
    }
  }
  return {
    width,
    height,
    pixel(x, y) {
      const at = y * stride + x * channels;
      return { r: pixels[at], g: pixels[at + 1], b: pixels[at + 2] };
    },
  };
}

function linear(channel) {
  const c = channel / 255;
  return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}

export function luminance({ r, g, b }) {
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

/// The WCAG 2 contrast ratio of two colours.
export function contrast(first, second) {
  const [a, b] = [luminance(first), luminance(second)];
  return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
}

/// Reads a computed CSS colour: "rgb(...)", "rgba(...)" or "color(srgb r g b)".
export function cssColour(text) {
  let match = /^rgba?\(\s*([\d.]+)[,\s]+([\d.]+)[,\s]+([\d.]+)/.exec(text);
  if (match) return { r: Number(match[1]), g: Number(match[2]), b: Number(match[3]) };
  match = /^color\(srgb\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)/.exec(text);
  if (match) return { r: Number(match[1]) * 255, g: Number(match[2]) * 255, b: Number(match[3]) * 255 };
  throw new Error(`unreadable colour ${text}`);
}

/// The colours drawn inside a box of the image (inset by `inset` pixels): the most
/// frequent one (the box's ground) and the one that contrasts most with it (its text).
export function boxColours(image, box, inset = 3) {
  const counts = new Map();
  const seen = [];
  for (let y = Math.ceil(box.top + inset); y < Math.floor(box.bottom - inset); y++) {
    for (let x = Math.ceil(box.left + inset); x < Math.floor(box.right - inset); x++) {
      const colour = image.pixel(x, y);
      const key = `${colour.r},${colour.g},${colour.b}`;
      if (!counts.has(key)) seen.push(colour);
      counts.set(key, (counts.get(key) ?? 0) + 1);
    }
  }
  let ground = seen[0];
  for (const colour of seen) if (counts.get(`${colour.r},${colour.g},${colour.b}`) > counts.get(`${ground.r},${ground.g},${ground.b}`)) ground = colour;
  let text = ground;
  for (const colour of seen) if (contrast(colour, ground) > contrast(text, ground)) text = colour;
  return { ground, text };
}
