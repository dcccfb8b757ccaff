import test from "node:test";
import assert from "node:assert/strict";
import { load } from "../editor/testing/load.mjs";
import { answerTextPiece } from "./testing/text-pieces.mjs";

const { readFileTextInPieces, writeFileText, FileWriter, FILE_CHANGED_WHILE_READ, PIECE_READ_ATTEMPTS } = await load("../documents/text-pieces.ts");
const { fileContentsForDisk } = await load("../documents/text-format.ts");

// A byte order mark, CR LF and characters of one to four bytes (the last a
// surrogate pair in the page), so small pieces end inside each kind.
const MIXED = "\uFEFFa\u00E9\u20AC\u{1F600}\r\nb\u{1F600}\u20AC\u00E9z";

function disk(text) {
  const file = { bytes: Buffer.from(text, "utf8"), fingerprint: { length: 0, modifiedMs: 1 } };
  file.fingerprint.length = file.bytes.length;
  const calls = [];
  const call = async (command, args) => {
    assert.equal(command, "read_file_text_piece");
    calls.push(args);
    file.beforeAnswer?.(calls.length);
    return answerTextPiece(file.bytes, { ...file.fingerprint }, args);
  };
  return { file, calls, call };
}

test("the pieces of every size join to the file's text, as it is written", async () => {
  const bytes = Buffer.byteLength(MIXED);
  for (let size = 4; size <= bytes + 1; size++) {
    const { calls, call } = disk(MIXED);
    assert.equal(await readFileTextInPieces(call, "/w/mixed.txt", size), MIXED, `pieces of ${size}`);
    assert.ok(calls.every((args) => args.path === "/w/mixed.txt" && args.maxBytes === size), `pieces of ${size}`);
    assert.equal(calls.length > 1, size <= bytes, `pieces of ${size}: ${calls.length} calls`);
  }
  const { calls, call } = disk("");
  assert.equal(await readFileTextInPieces(call, "/w/empty.txt", 16), "");
  assert.equal(calls.length, 1);
});

test("a file changed between two pieces is read again from its start", async () => {
  const { file, calls, call } = disk("one two three four");
  file.beforeAnswer = (count) => {
    if (count === 2) {
      file.bytes = Buffer.from("ONE TWO THREE FOUR FIVE");
      file.fingerprint = { length: file.bytes.length, modifiedMs: 2 };
    }
  };
  assert.equal(await readFileTextInPieces(call, "/w/a.txt", 8), "ONE TWO THREE FOUR FIVE");
  assert.deepEqual(calls.map((args) => args.start), [0, 8, 0, 8, 16]);
});

test("a file that never stops changing fails the read with a clear error", async () => {
  const { file, calls, call } = disk("one two three four");
  file.beforeAnswer = () => (file.fingerprint = { length: file.bytes.length, modifiedMs: file.fingerprint.modifiedMs + 1 });
  await assert.rejects(readFileTextInPieces(call, "/w/a.txt", 8), { message: FILE_CHANGED_WHILE_READ });
  assert.equal(calls.length, 2 * PIECE_READ_ATTEMPTS);
});

test("a back-end error and an answer of the wrong shape fail the read", async () => {
  await assert.rejects(readFileTextInPieces(async () => { throw "Binary files cannot be opened."; }, "/w/a.bin"), (error) => error === "Binary files cannot be opened.");
  const answers = [
    "text",
    { text: 1, next: null, fingerprint: { length: 1, modifiedMs: 1 } },
    { text: "a", next: 0, fingerprint: { length: 1, modifiedMs: 1 } },
    { text: "a", next: null },
  ];
  for (const answer of answers) {
    await assert.rejects(readFileTextInPieces(async () => answer, "/w/a.txt"), { message: "The file's text was not answered." }, JSON.stringify(answer));
  }
});

/// The back end's write_file_text, write_file_text_piece and
/// write_staged_file_text over files held as UTF-8 bytes.
function writer() {
  const files = new Map();
  const staged = new Map();
  const calls = [];
  const call = async (command, args) => {
    calls.push([command, args]);
    if (command === "write_file_text") files.set(args.path, Buffer.from(args.contents, "utf8"));
    else if (command === "write_file_text_piece") {
      const before = args.first ? Buffer.alloc(0) : staged.get(args.path);
      if (!before) throw `The text for ${args.path} was not begun.`;
      if (args.start !== before.length) throw `A piece of the text for ${args.path} starts at byte ${args.start}, but the staged text ends at byte ${before.length}.`;
      const after = Buffer.concat([before, Buffer.from(args.text, "utf8")]);
      staged.set(args.path, after);
      return { bytes: after.length };
    } else if (command === "write_staged_file_text") {
      const text = staged.get(args.path);
      staged.delete(args.path);
      if (!text || text.length !== args.bytes) throw `The text for ${args.path} did not arrive whole.`;
      files.set(args.path, text);
    } else throw `Command ${command} not found`;
    return null;
  };
  return { files, calls, call };
}

test("a text longer than a piece is written in pieces of whole characters, each in its file's form, and saved whole", async () => {
  // Rows with characters of one to four bytes, so pieces end beside a surrogate pair too.
  const text = Array.from({ length: 40 }, (_, i) => `r${i} a\u00E9\u20AC\u{1F600}`).join("\n") + "\n";
  for (const lineEnding of ["\n", "\r\n"]) {
    for (const encoding of ["utf-8", "utf-8-bom"]) {
      for (const size of [2, 3, 7, 64]) {
        const what = `${JSON.stringify(lineEnding)} ${encoding}, pieces of ${size}`;
        const w = writer();
        const written = { text, lineEnding, encoding };
        await writeFileText(w.call, "/w/a.txt", written, size);
        assert.deepEqual(w.files.get("/w/a.txt"), Buffer.from(fileContentsForDisk(written), "utf8"), what);
        const pieces = w.calls.filter(([command]) => command === "write_file_text_piece").map(([, args]) => args.text);
        assert.ok(pieces.length > 1 && !w.calls.some(([command]) => command === "write_file_text"), `${what}: no call carries the whole text`);
        const source = pieces.map((piece, i) => (i === 0 ? piece.replace(/^\uFEFF/, "") : piece).replace(/\r\n/g, "\n"));
        assert.ok(source.every((piece) => piece.length > 0 && piece.length <= Math.max(size, 2) && piece === piece.toWellFormed()), `${what}: whole characters, at most a piece each`);
        assert.deepEqual(w.calls.at(-1)[0], "write_staged_file_text", what);
      }
    }
  }
});

test("a text of a piece or less goes in one call; a refused piece fails the save and writes nothing", async () => {
  const w = writer();
  await writeFileText(w.call, "/w/short.txt", { text: "ab\ncd", lineEnding: "\r\n", encoding: "utf-8-bom" }, 5);
  assert.deepEqual(w.calls, [["write_file_text", { path: "/w/short.txt", contents: "\uFEFFab\r\ncd" }]]);

  const failing = writer();
  let pieces = 0;
  const call = (command, args) => (command === "write_file_text_piece" && ++pieces === 2 ? Promise.reject("Disk full (os error 28)") : failing.call(command, args));
  await assert.rejects(writeFileText(call, "/w/long.txt", { text: "abcdefghij", lineEnding: "\n", encoding: "utf-8" }, 4), (error) => error === "Disk full (os error 28)");
  assert.equal(failing.files.has("/w/long.txt"), false);
  // A piece the back end counts wrong stops the save before it names the text.
  const miscounted = writer();
  const lying = async (command, args) => (command === "write_file_text_piece" ? { bytes: -1 } : miscounted.call(command, args));
  await assert.rejects(writeFileText(lying, "/w/long.txt", { text: "abcdefghij", lineEnding: "\n", encoding: "utf-8" }, 4), /not counted/);
  assert.deepEqual(miscounted.calls, []);
});

test("a second save of a path begun while the first is on its way waits for it: both are written, the second last", async () => {
  const w = writer();
  const files = new FileWriter(w.call, 3);
  const plain = (text) => ({ text, lineEnding: "\n", encoding: "utf-8" });
  await Promise.all([files.write("/w/a.txt", plain("first text")), files.write("/w/a.txt", plain("second text")), files.write("/w/b.txt", plain("other file"))]);
  assert.equal(w.files.get("/w/a.txt").toString("utf8"), "second text");
  assert.equal(w.files.get("/w/b.txt").toString("utf8"), "other file");
  // A failed save does not stop the one after it.
  let fail = true;
  const failing = new FileWriter((command, args) => (fail && command === "write_staged_file_text" ? ((fail = false), Promise.reject("Disk full (os error 28)")) : w.call(command, args)), 3);
  const [lost, kept] = await Promise.allSettled([failing.write("/w/a.txt", plain("lost text")), failing.write("/w/a.txt", plain("kept text"))]);
  assert.equal(lost.status, "rejected");
  assert.equal(kept.status, "fulfilled");
  assert.equal(w.files.get("/w/a.txt").toString("utf8"), "kept text");
});
