import test from "node:test";
import assert from "node:assert/strict";
import { load } from "./testing/load.mjs";

const { versionOf, renumber, keptFor } = await load("text-version.ts");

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

test("a kept value is found by its version, and the text still has the last word unless the versions alone decide (light mode)", () => {
  const text = "let a = 1;";
  const sameLength = "let b = 2;";
  const cases = [
    // kept, asked text, asked version, found, found by version alone
    [{ text, version: 3 }, text, 3, true, true],
    [{ text, version: 3 }, text, 4, false, false],
    [{ text, version: 3 }, sameLength, 3, false, true],
    // A key that holds no text, to keep no document alive.
    [{ text: "", version: 3 }, text, 3, false, true],
    [{ text }, text, 4, true, true],
    [{ text }, sameLength, 3, false, false],
    [{ text, version: 3 }, text, undefined, true, true],
    [{ text, version: 3 }, sameLength, undefined, false, false],
    [{ text }, sameLength, undefined, false, false],
    [null, text, 3, false, false],
  ];
  for (const [kept, asked, version, found, byVersion] of cases) {
    const name = `${JSON.stringify(kept)} for ${asked} at ${version}`;
    assert.equal(keptFor(kept, asked, version), found, name);
    assert.equal(keptFor(kept, asked, version, true), byVersion, `${name}, by version alone`);
  }
});

test("a value kept for another version is passed over without reading its text", () => {
  let reads = 0;
  const kept = {
    version: 7,
    get text() {
      reads++;
      return "abc";
    },
  };
  assert.equal(keptFor(kept, "abd", 8), false);
  assert.equal(reads, 0, "no text read for another version");
  assert.equal(keptFor(kept, "abc", 7), true);
  assert.equal(reads, 1, "the same version reads the text once");
});
