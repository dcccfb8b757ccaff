// Draws the application icon and writes icons/: 32x32.png, 128x128.png,
// 128x128@2x.png, icon.ico, icon.icns and 32x32.rgba (the raw window icon
// the program embeds: 32 x 32, red, green, blue, alpha, rows from the top).
// Run once when the logo changes: node scripts/make-icons.mjs
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath } from "node:url";

const out = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "icons");

// Signed distances in a unit square (0..1), negative inside.
function roundedBox(x, y, cx, cy, hw, hh, r) {
  const qx = Math.abs(x - cx) - hw + r;
  const qy = Math.abs(y - cy) - hh + r;
  return Math.hypot(Math.max(qx, 0), Math.max(qy, 0)) + Math.min(Math.max(qx, qy), 0) - r;
}
function ring(x, y, cx, cy, radius, width) {
  return Math.abs(Math.hypot(x - cx, y - cy) - radius) - width / 2;
}

// The logo: a rounded square in a blue gradient with a white "P" drawn as a
// stem and a bowl, and a small amber caret beside it.
function sample(x, y) {
  if (roundedBox(x, y, 0.5, 0.5, 0.46, 0.46, 0.2) > 0) return [0, 0, 0, 0];
  const t = (x + y) / 2;
  let color = [Math.round(37 + 30 * t), Math.round(99 - 40 * t), Math.round(235 - 60 * t), 255];
  const stem = roundedBox(x, y, 0.36, 0.5, 0.055, 0.25, 0.05);
  const bowl = Math.max(ring(x, y, 0.5, 0.39, 0.14, 0.11), 0.36 - x);
  if (Math.min(stem, bowl) < 0) color = [255, 255, 255, 255];
  if (roundedBox(x, y, 0.68, 0.69, 0.03, 0.075, 0.02) < 0) color = [251, 191, 36, 255];
  return color;
}

function render(size) {
  const pixels = Buffer.alloc(size * size * 4);
  const grid = 4;
  for (let py = 0; py < size; py++) {
    for (let px = 0; px < size; px++) {
      let r = 0, g = 0, b = 0, a = 0;
      for (let sy = 0; sy < grid; sy++) {
        for (let sx = 0; sx < grid; sx++) {
          const [cr, cg, cb, ca] = sample((px + (sx + 0.5) / grid) / size, (py + (sy + 0.5) / grid) / size);
          r += cr * ca; g += cg * ca; b += cb * ca; a += ca;
        }
      }
      const i = (py * size + px) * 4;
      pixels[i] = a ? Math.round(r / a) : 0;
      pixels[i + 1] = a ? Math.round(g / a) : 0;
      pixels[i + 2] = a ? Math.round(b / a) : 0;
      pixels[i + 3] = Math.round(a / (grid * grid));
    }
  }
  return pixels;
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}
function png(size, pixels) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8; // bit depth
  header[9] = 6; // RGBA
  const rows = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y++) pixels.copy(rows, y * (size * 4 + 1) + 1, y * size * 4, (y + 1) * size * 4);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", zlib.deflateSync(rows, { level: 9 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

// ICO with PNG-compressed images.
function ico(images) {
  const header = Buffer.alloc(6 + 16 * images.length);
  header.writeUInt16LE(0, 0);
  header.writeUInt16LE(1, 2);
  header.writeUInt16LE(images.length, 4);
  let offset = header.length;
  images.forEach(({ size, data }, i) => {
    const at = 6 + 16 * i;
    header[at] = size >= 256 ? 0 : size;
    header[at + 1] = size >= 256 ? 0 : size;
    header.writeUInt16LE(1, at + 4);
    header.writeUInt16LE(32, at + 6);
    header.writeUInt32LE(data.length, at + 8);
    header.writeUInt32LE(offset, at + 12);
    offset += data.length;
  });
  return Buffer.concat([header, ...images.map((image) => image.data)]);
}

// ICNS with PNG entries: ic11 (32, 16@2x), ic07 (128), ic08 (256), ic13 (128@2x).
function icns(entries) {
  const parts = entries.map(({ type, data }) => {
    const head = Buffer.alloc(8);
    head.write(type, 0, "ascii");
    head.writeUInt32BE(data.length + 8, 4);
    return Buffer.concat([head, data]);
  });
  const head = Buffer.alloc(8);
  head.write("icns", 0, "ascii");
  head.writeUInt32BE(8 + parts.reduce((sum, part) => sum + part.length, 0), 4);
  return Buffer.concat([head, ...parts]);
}

fs.mkdirSync(out, { recursive: true });
const images = {};
for (const size of [16, 32, 48, 128, 256]) {
  const pixels = render(size);
  images[size] = { pixels, data: png(size, pixels) };
}
fs.writeFileSync(path.join(out, "32x32.png"), images[32].data);
fs.writeFileSync(path.join(out, "128x128.png"), images[128].data);
fs.writeFileSync(path.join(out, "128x128@2x.png"), images[256].data);
fs.writeFileSync(path.join(out, "32x32.rgba"), images[32].pixels);
fs.writeFileSync(path.join(out, "icon.ico"), ico([16, 32, 48, 256].map((size) => ({ size, data: images[size].data }))));
fs.writeFileSync(
  path.join(out, "icon.icns"),
  icns([
    { type: "ic11", data: images[32].data },
    { type: "ic07", data: images[128].data },
    { type: "ic08", data: images[256].data },
    { type: "ic13", data: images[256].data },
  ]),
);
console.log("icons written to", out);
