// Changes made on disk by another program, in the real application: noticed
// when the window gains the focus and after a restore, one question at a
// time, with each answer doing what it says.
import test from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import { makeUserFolders, sleep, waitFor } from "./harness.mjs";
import {
  click,
  ctrl,
  editorText,
  expectText,
  noAlert,
  refocus,
  openDocuments,
  strip,
  type,
  writeFile,
  changeOnDisk,
} from "./documents-support.mjs";

const promptShown = (app) => app.exec("return !document.getElementById('external-change-modal').hidden");
const promptPath = (app) => app.exec("return document.getElementById('external-change-path').textContent");

async function expectNoPrompt(app) {
  await sleep(500);
  assert.equal(await promptShown(app), false, "no question");
}

test("a change on disk is asked about when the window gains the focus, and each answer does what it says", async () => {
  const folders = makeUserFolders();
  const file = writeFile(folders, "shared.txt", "mine\n");
  const app = await openDocuments({ folders, args: [file] });
  changeOnDisk(file, "theirs\r\n", 5);
  await refocus(app);
  await waitFor(() => promptShown(app), { what: "the question" });
  assert.equal(await promptPath(app), file);
  const texts = await app.exec(`return ['external-change-title', 'external-change-message', 'external-change-diff', 'external-change-reload', 'external-change-keep'].map((id) => document.getElementById(id).textContent)`);
  assert.deepEqual(texts, [
    "File changed outside Pavix",
    "Content changed in another app differs from the content open in Pavix.",
    "Review changes (diff)",
    "Use external changes",
    "Keep content open in Pavix",
  ]);
  await click(app, "#external-change-reload");
  await waitFor(async () => (await editorText(app)) === "theirs\n", { what: "the file's text taken" });
  assert.equal((await strip(app))[0].dirty, false);
  await ctrl(app, "z");
  await waitFor(async () => (await editorText(app)) === "mine\n", { what: "one undo brings the text back" });
  assert.equal((await strip(app))[0].dirty, true);

  changeOnDisk(file, "theirs again\n", 10);
  await refocus(app);
  await waitFor(() => promptShown(app), { what: "the second question" });
  await click(app, "#external-change-keep");
  await waitFor(async () => !(await promptShown(app)), { what: "the question answered" });
  await expectText(app, "mine\n", "the editor's text stays");
  assert.equal((await strip(app))[0].dirty, true);

  await refocus(app);
  await expectNoPrompt(app);

  await click(app, "#save-file");
  await waitFor(() => fs.readFileSync(file, "utf8") === "mine\r\n", { what: "the kept text saved over the file" });
  await refocus(app);
  await expectNoPrompt(app);

  // Touched without a change of content: the fingerprint is taken silently.
  changeOnDisk(file, "mine\r\n", 20);
  await refocus(app);
  await expectNoPrompt(app);

  fs.rmSync(file);
  await refocus(app);
  await expectNoPrompt(app);
  assert.ok(await noAlert(app, 100), "a deleted file raises no message");
  await expectText(app, "mine\n", "the editor text");
});

test("the editor's own saves never raise the question", async () => {
  const folders = makeUserFolders();
  const file = writeFile(folders, "own.txt", "start\n");
  const app = await openDocuments({ folders, args: [file] });
  for (const word of ["one", "two", "three"]) {
    await type(app, word);
    await ctrl(app, "s");
    await waitFor(() => fs.readFileSync(file, "utf8").endsWith(word), { what: `saved ${word}` });
    await refocus(app);
  }
  await expectNoPrompt(app);
});

test("after a restore every changed file is asked about, one question at a time", async () => {
  const folders = makeUserFolders();
  const first = writeFile(folders, "first.txt", "first\n");
  const second = writeFile(folders, "second.txt", "second\n");
  let app = await openDocuments({ folders, args: [first, second] });
  await sleep(800);
  await app.stop();
  changeOnDisk(first, "first changed\n");
  changeOnDisk(second, "second changed\n");
  app = await openDocuments({ folders, tabs: ["first.txt", "second.txt"] });
  await waitFor(() => promptShown(app), { what: "the first question" });
  assert.equal(await promptPath(app), second, "the active record is checked first");
  await sleep(400);
  assert.equal(await promptPath(app), second, "the other change waits");
  await click(app, "#external-change-keep");
  await waitFor(async () => (await promptShown(app)) && (await promptPath(app)) === first, { what: "the second question" });
  await click(app, "#external-change-reload");
  await waitFor(async () => !(await promptShown(app)), { what: "all answered" });
  assert.deepEqual((await strip(app)).map((tab) => [tab.name, tab.dirty]), [["first.txt", false], ["second.txt", true]]);
  assert.ok(await noAlert(app, 100));
});
