import test from "node:test";
import assert from "node:assert/strict";
import { load } from "../editor/testing/load.mjs";

const format = await load("../documents/text-format.ts");

test("reading a file's text", () => {
  const cases = [
    // raw, text, encoding, line ending
    ["\uFEFFa\r\nb\r\n", "a\nb\n", "utf-8-bom", "\r\n"],
    ["a\nb", "a\nb", "utf-8", "\n"],
    ["a\r\nb\nc", "a\nb\nc", "utf-8", "\r\n"],
    ["a\rb\rc", "a\nb\nc", "utf-8", "\n"],
    ["a\nb\r\n", "a\nb\n", "utf-8", "\r\n"],
    ["a\r\r\nb", "a\n\nb", "utf-8", "\r\n"],
    ["", "", "utf-8", "\n"],
    ["\uFEFF", "", "utf-8-bom", "\n"],
    ["\uFEFF\uFEFFx", "\uFEFFx", "utf-8-bom", "\n"],
  ];
  for (const [raw, text, encoding, lineEnding] of cases) {
    assert.deepEqual(format.decodeFileText(raw), { text, encoding, lineEnding }, JSON.stringify(raw));
  }
});

test("writing a record's text", () => {
  const cases = [
    // text, line ending, encoding, contents
    ["a\nb\n", "\r\n", "utf-8-bom", "\uFEFFa\r\nb\r\n"],
    ["a\nb", "\n", "utf-8", "a\nb"],
    ["a\n\nb", "\r\n", "utf-8", "a\r\n\r\nb"],
    ["", "\r\n", "utf-8-bom", "\uFEFF"],
  ];
  for (const [text, lineEnding, encoding, contents] of cases) {
    assert.equal(format.fileContentsForDisk({ text, lineEnding, encoding }), contents, JSON.stringify(text));
  }
});

test("a file with a byte order mark and CR LF saves back byte for byte", () => {
  const original = Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from("first line\r\nzweite Zeile ü\r\n\r\nlast", "utf8")]);
  const decoded = format.decodeFileText(original.toString("utf8"));
  const record = { ...decoded };
  record.text = record.text.replace("first", "FIRST");
  record.text = record.text.replace("FIRST", "first");
  assert.ok(Buffer.from(format.fileContentsForDisk(record), "utf8").equals(original));
});

test("mixed and CR-only files are written with one line ending", () => {
  const mixed = format.decodeFileText("a\r\nb\nc\r\n");
  assert.equal(format.fileContentsForDisk(mixed), "a\r\nb\r\nc\r\n");
  const crOnly = format.decodeFileText("a\rb\r");
  assert.equal(format.fileContentsForDisk(crOnly), "a\nb\n");
});

test("labels and select values", () => {
  assert.deepEqual([format.encodingLabel("utf-8"), format.encodingLabel("utf-8-bom")], ["UTF-8", "UTF-8 BOM"]);
  assert.deepEqual([format.lineEndingLabel("\n"), format.lineEndingLabel("\r\n")], ["LF", "CRLF"]);
  assert.deepEqual([format.lineEndingFromSelect("crlf"), format.lineEndingFromSelect("lf"), format.lineEndingFromSelect("x")], ["\r\n", "\n", "\n"]);
  assert.deepEqual([format.encodingFromSelect("utf-8-bom"), format.encodingFromSelect("utf-8"), format.encodingFromSelect("")], ["utf-8-bom", "utf-8", "utf-8"]);
});
