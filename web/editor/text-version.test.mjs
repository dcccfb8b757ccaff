import test from "node:test";
import assert from "node:assert/strict";
import { load } from "./testing/load.mjs";

const { versionOf, renumber, keptFor, versionsDecide } = await load("text-version.ts");

test("each document keeps its version until its text changes, and no two versions are alike", () => {
  const a = {};
  const b = {};
  const first = versionOf(a);
  assert.equal(versionOf(a), first, "asked again, the same number");
  const other = versionOf(b);
  assert.notEqual(other, first, "another document, another number");
  const next = renumber(a);
  assert.notEqual(next, first);
  assert.notEqual(next, other);
  assert.equal(versionOf(a), next);
  assert.equal(versionOf(b), other, "renumbering one document leaves the other");
});

test("a kept value is found by its version, and the text still has the last word unless the document's versions decide alone", () => {
  const text = "let a = 1;";
  const sameLength = "let b = 2;";
  const other = versionOf({});
  // kept (V: the document's version now), asked text, asked version, found, found where versions decide
  const cases = [
    [{ text, version: "V" }, text, "V", true, true],
    [{ text, version: other }, text, "V", false, false],
    [{ text, version: "V" }, sameLength, "V", false, true],
    // A key that holds no text, to keep no document alive.
    [{ text: "", version: "V" }, text, "V", false, true],
    [{ text }, text, "V", true, true],
    [{ text }, sameLength, "V", false, false],
    [{ text, version: "V" }, text, undefined, true, true],
    [{ text, version: "V" }, sameLength, undefined, false, false],
    [{ text }, sameLength, undefined, false, false],
    [null, text, "V", false, false],
  ];
  for (const decides of [false, true]) {
    const doc = {};
    if (decides) versionsDecide(doc);
    const now = versionOf(doc);
    const at = (v) => (v === "V" ? now : v);
    for (const [kept, asked, version, found, byVersion] of cases) {
      const key = kept && { ...kept, version: at(kept.version) };
      const name = `${JSON.stringify(kept)} for ${asked} at ${version}${decides ? ", versions deciding" : ""}`;
      assert.equal(keptFor(key, asked, at(version)), decides ? byVersion : found, name);
    }
  }
});

test("a document whose versions decide gets a new number then, keeps deciding through its edits, and lends it to no other", () => {
  const doc = {};
  const plain = {};
  const before = versionOf(doc);
  versionsDecide(doc);
  const first = versionOf(doc);
  assert.notEqual(first, before, "a value kept before it decided is not taken for it");
  const next = renumber(doc);
  // The dispatch asks about the text before an edit after renumbering.
  assert.equal(keptFor({ text: "", version: first }, "abc", first), true, "its earlier version still decides");
  assert.equal(keptFor({ text: "", version: next }, "abc", next), true);
  for (let i = 0; i < 3; i++) {
    const v = renumber(plain);
    assert.equal(keptFor({ text: "", version: v }, "abc", v), false, "a plain document's versions never decide");
  }
});

test("a value kept for another version is passed over without reading its text", () => {
  let reads = 0;
  const doc = {};
  const seven = versionOf(doc);
  const eight = renumber(doc);
  const kept = {
    version: seven,
    get text() {
      reads++;
      return "abc";
    },
  };
  assert.equal(keptFor(kept, "abd", eight), false);
  assert.equal(reads, 0, "no text read for another version");
  assert.equal(keptFor(kept, "abc", seven), true);
  assert.equal(reads, 1, "the same version reads the text once");
});
