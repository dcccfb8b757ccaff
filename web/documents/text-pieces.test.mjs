import test from "node:test";
import assert from "node:assert/strict";
import { load } from "../editor/testing/load.mjs";
import { answerTextPiece } from "./testing/text-pieces.mjs";

const { readFileTextInPieces, FILE_CHANGED_WHILE_READ, PIECE_READ_ATTEMPTS } = await load("../documents/text-pieces.ts");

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
