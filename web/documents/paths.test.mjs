import test from "node:test";
import assert from "node:assert/strict";
import { load } from "../editor/testing/load.mjs";

const paths = await load("../documents/paths.ts");

test("display form drops the long-path prefixes only", () => {
  const cases = [
    ["\\\\?\\C:\\work\\a.txt", "C:\\work\\a.txt"],
    ["\\\\?\\UNC\\server\\share\\a.txt", "\\\\server\\share\\a.txt"],
    ["/home/user/a.txt", "/home/user/a.txt"],
    ["\\\\server\\share", "\\\\server\\share"],
    ["", ""],
  ];
  for (const [input, expected] of cases) assert.equal(paths.toDisplayPath(input), expected, input);
});

test("path identity: exact on Linux, lower-cased on Windows", () => {
  const cases = [
    // a, b, exact, windows
    ["/home/u/Notes.txt", "/home/u/Notes.txt", true, true],
    ["/home/u/Notes.txt", "/home/u/notes.txt", false, true],
    ["/home/u/ÄRGER.txt", "/home/u/ärger.txt", false, true],
    ["C:\\a\\b.txt", "C:/a/b.txt", false, false],
    ["/home/u/./a.txt", "/home/u/a.txt", false, false],
    ["\\\\?\\C:\\A.txt", "c:\\a.txt", false, true],
    ["/a", null, false, false],
  ];
  for (const [a, b, exact, windows] of cases) {
    assert.equal(paths.samePath(a, b, "exact"), exact, `exact ${a} ${b}`);
    assert.equal(paths.samePath(a, b, "windows"), windows, `windows ${a} ${b}`);
    assert.equal(paths.pathKey(a, "exact") === paths.pathKey(b ?? "", "exact"), exact && b !== null, `exact key ${a} ${b}`);
  }
  assert.equal(paths.platformPathRule, "exact", "the page on Linux compares exactly");
});

test("the platform name picks the rule", () => {
  for (const [name, rule] of [["Win32", "windows"], ["windows", "windows"], ["Linux x86_64", "exact"], ["MacIntel", "exact"], ["", "exact"], [undefined, "exact"]]) {
    assert.equal(paths.pathRuleForPlatform(name), rule, String(name));
  }
});

test("base names", () => {
  const cases = [
    // path, exact, windows
    ["/home/u/a.txt", "a.txt", "a.txt"],
    ["/home/u/back\\slash.txt", "back\\slash.txt", "slash.txt"],
    ["C:\\work\\b.md", "C:\\work\\b.md", "b.md"],
    ["/home/u/", "/home/u/", "/home/u/"],
    ["plain", "plain", "plain"],
  ];
  for (const [path, exact, windows] of cases) {
    assert.equal(paths.baseName(path, "exact"), exact, `exact ${path}`);
    assert.equal(paths.baseName(path, "windows"), windows, `windows ${path}`);
  }
});

test("a path at or under a deleted folder", () => {
  const cases = [
    // path, folder, exact, windows
    ["/w/src/a.txt", "/w/src", true, true],
    ["/w/src/a.txt", "/w/src/", true, true],
    ["/w/src", "/w/src", true, true],
    ["/w/srcx/a.txt", "/w/src", false, false],
    ["/w/Src/a.txt", "/w/src", false, true],
    ["/w/src/deep/b.txt", "/w/src", true, true],
    ["/w/a.txt", "/", true, true],
    ["/w/a.txt", "", false, false],
    ["C:\\W\\src\\a.txt", "c:/w/src", false, true],
    ["/w/src\\a.txt", "/w/src", false, true],
  ];
  for (const [path, folder, exact, windows] of cases) {
    assert.equal(paths.isPathAtOrUnder(path, folder, "exact"), exact, `exact ${path} in ${folder}`);
    assert.equal(paths.isPathAtOrUnder(path, folder, "windows"), windows, `windows ${path} in ${folder}`);
  }
});

test("parent paths and folder display names", () => {
  const cases = [
    // path, parent exact, parent windows, display exact, display windows
    ["/w/src/a.txt", "/w/src", "/w/src", "a.txt", "a.txt"],
    ["/w/src/", "/w", "/w", "src", "src"],
    ["/w", null, null, "w", "w"],
    ["/", null, null, "/", "/"],
    ["a\\b.txt", null, "a", "a\\b.txt", "b.txt"],
    ["C:\\work", null, "C:", "C:\\work", "work"],
    ["C:\\work\\src\\\\", null, "C:\\work", "C:\\work\\src\\\\", "src"],
    ["plain", null, null, "plain", "plain"],
    ["/w/<img src=x onerror=alert(1)>.txt", "/w", "/w", "<img src=x onerror=alert(1)>.txt", "<img src=x onerror=alert(1)>.txt"],
  ];
  for (const [path, parentExact, parentWindows, displayExact, displayWindows] of cases) {
    assert.equal(paths.parentPath(path, "exact"), parentExact, `parent exact ${path}`);
    assert.equal(paths.parentPath(path, "windows"), parentWindows, `parent windows ${path}`);
    assert.equal(paths.folderDisplayName(path, "exact"), displayExact, `display exact ${path}`);
    assert.equal(paths.folderDisplayName(path, "windows"), displayWindows, `display windows ${path}`);
  }
});
