import test from "node:test";
import assert from "node:assert/strict";
import { load } from "../editor/testing/load.mjs";

const entries = await load("../tree/entries.ts");

test("icon kinds by extension and folder state", () => {
  const cases = [
    ["index.HTML", false, false, "markup"],
    ["a.scss", false, false, "style"],
    ["a.mts", false, false, "script"],
    ["main.rs", false, false, "code"],
    [".env", false, false, "config"],
    ["Cargo.lock", false, false, "config"],
    ["notes.md", false, false, "text"],
    ["Makefile", false, false, "file"],
    ["archive.tar.gz", false, false, "file"],
    ["src", true, true, "folder-open"],
    ["src.js", true, false, "folder"],
  ];
  for (const [name, isDirectory, expanded, kind] of cases) assert.equal(entries.entryKind(name, isDirectory, expanded), kind, name);
});

test("ignored folders are hidden by lower-cased name; files of those names stay", () => {
  const list = [
    { path: "/w/Node_Modules", name: "Node_Modules", isDirectory: true, hasChildren: true },
    { path: "/w/.git", name: ".git", isDirectory: true, hasChildren: true },
    { path: "/w/src", name: "src", isDirectory: true, hasChildren: true },
    { path: "/w/build", name: "build", isDirectory: false, hasChildren: false },
  ];
  assert.deepEqual(entries.visibleEntries(list, false).map((entry) => entry.name), ["src", "build"]);
  assert.equal(entries.visibleEntries(list, true).length, 4);
  assert.equal(entries.IGNORED_FOLDER_NAMES.size, 21);
});
