import test from "node:test";
import assert from "node:assert/strict";
import { load } from "../editor/testing/load.mjs";

const tools = await load("../language-tools/tools.ts");

test("the tool of a file follows the wide extension table", () => {
  const cases = [
    ["/a/x.tsx", "typescript"], ["/a/x.MJS", "typescript"], ["/a/x.cts", "typescript"],
    ["/a/x.sass", "web"], ["/a/x.htm", "web"], ["/a/x.phtml", "php"], ["/a/x.py", "python"],
    ["/a/x.rs", "rust"], ["/a/x.yml", "yaml"], ["/a/x.go", "go"], ["/a/x.hh", "cpp"], ["/a/x.hxx", "cpp"],
    ["/a/x.java", "java"], ["/a/x.lua", "lua"], ["C:\\w\\bad.c", "cpp"],
    ["/a/x.md", null], ["/a/x.txt", null], ["Untitled", null], ["/a/Makefile", null], [null, null],
    ["/a/x.constructor", null], ["/a/x.toString", null],
  ];
  for (const [path, tool] of cases) assert.equal(tools.languageToolForPath(path), tool, String(path));
});

test("stored states: only listed tools with one of the three states are taken", () => {
  const all = (state) => Object.fromEntries(tools.languageToolIds.map((id) => [id, state]));
  assert.deepEqual(tools.parseToolSettings(null), all("notInstalled"));
  assert.deepEqual(tools.parseToolSettings(JSON.stringify(all("enabled"))), all("enabled"));
  const mixed = tools.parseToolSettings(JSON.stringify({ cpp: "enabled", go: "installed", php: "broken", rust: 3, swift: "enabled" }));
  assert.equal(mixed.cpp, "enabled");
  assert.equal(mixed.go, "installed");
  assert.equal(mixed.php, "notInstalled");
  assert.equal(mixed.rust, "notInstalled");
  assert.equal("swift" in mixed, false);
  for (const text of ["[]", "null", "5", '"enabled"']) assert.deepEqual(tools.parseToolSettings(text), all("notInstalled"), text);
  assert.throws(() => tools.parseToolSettings("{not json"));
  // Written with all ten keys in the panel's order.
  const written = JSON.parse(tools.serializeToolSettings(mixed));
  assert.deepEqual(Object.keys(written), [...tools.languageToolIds]);
  assert.equal(Object.keys(written).length, 10);
});

test("install and uninstall failure texts", () => {
  const notConfigured = "LSP pack download URL is not configured yet.";
  assert.equal(tools.installErrorText(notConfigured, false), "The language support download file is not configured yet.");
  assert.equal(tools.installErrorText(notConfigured, true), "言語サポートの配布ファイルがまだ設定されていません。");
  assert.equal(tools.installErrorText("Downloaded file checksum did not match.", false), "Installation failed.\nDownloaded file checksum did not match.");
  assert.equal(tools.installErrorText("Download failed: 404 Not Found", true), "インストールできませんでした。\nDownload failed: 404 Not Found");
  assert.equal(tools.uninstallErrorText("busy", false), "Uninstallation failed.\nbusy");
  assert.equal(tools.errorMessage(new Error("e1")), "e1");
  assert.equal(tools.errorMessage("e2"), "e2");
  assert.equal(tools.errorMessage({ message: "e3" }), "e3");
});
