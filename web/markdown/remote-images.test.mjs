// loadMarkdownRemoteImages with a stand-in back end and stand-in images: one
// request per URL, never more than three at once, and nothing placed after an abort.
import { test } from "node:test";
import assert from "node:assert/strict";
import { load } from "../editor/testing/load.mjs";

class FakeImage {
  constructor() {
    this.src = "";
    this.alt = "";
  }
  decode() {
    return this.src.includes("broken") ? Promise.reject(new Error("undecodable")) : Promise.resolve();
  }
  cloneNode() {
    const copy = new FakeImage();
    copy.src = this.src;
    return copy;
  }
}
globalThis.Image = FakeImage;

const renderer = await load("../markdown/renderer.ts");

function placeholder(text) {
  const spot = { textContent: text, replacedBy: null };
  spot.replaceWith = (node) => (spot.replacedBy = node);
  return spot;
}

function backEnd(replyFor) {
  const state = { inFlight: 0, most: 0, asked: [], release: [] };
  state.invoke = (command, { url }) => {
    assert.equal(command, "fetch_markdown_image");
    state.asked.push(url);
    state.inFlight++;
    state.most = Math.max(state.most, state.inFlight);
    return new Promise((resolve, reject) => {
      state.release.push(() => {
        state.inFlight--;
        const reply = replyFor(url);
        if (reply instanceof Error) reject(reply);
        else resolve(reply);
      });
    });
  };
  return state;
}

async function settle(state) {
  while (state.release.length > 0 || state.inFlight > 0) {
    await new Promise((resolve) => setTimeout(resolve, 0));
    state.release.shift()?.();
  }
}

test("each URL is fetched once, three at a time, and its placeholders get their own copies", async () => {
  const state = backEnd((url) => (url.endsWith("fail") ? new Error("refused") : url.endsWith("text") ? "data:text/plain;base64," : url.endsWith("broken") ? "data:image/png;base64,broken" : "data:image/png;base64,AA=="));
  renderer.connectMarkdownPreview({ invoke: state.invoke, highlighter: null, icon: () => null });
  const images = new Map();
  const urls = ["u1", "u2", "u3", "u4", "u5", "fail", "text", "broken"];
  for (const url of urls) images.set(url, [placeholder(`${url} a`)]);
  images.get("u1").push(placeholder("u1 b"), placeholder("u1 c"));
  const done = renderer.loadMarkdownRemoteImages(images, new AbortController().signal);
  await settle(state);
  await done;
  assert.deepEqual(state.asked, urls);
  assert.equal(state.most, 3);
  const placed = [...images.values()].flat().map((spot) => spot.replacedBy && [spot.replacedBy.alt, spot.replacedBy.src]);
  assert.deepEqual(placed, [
    ["u1 a", "data:image/png;base64,AA=="],
    ["u1 b", "data:image/png;base64,AA=="],
    ["u1 c", "data:image/png;base64,AA=="],
    ["u2 a", "data:image/png;base64,AA=="],
    ["u3 a", "data:image/png;base64,AA=="],
    ["u4 a", "data:image/png;base64,AA=="],
    ["u5 a", "data:image/png;base64,AA=="],
    null,
    null,
    null,
  ]);
  const copies = images.get("u1").map((spot) => spot.replacedBy);
  assert.equal(new Set(copies).size, 3);
});

test("replies that arrive after an abort are dropped and no further URL is asked for", async () => {
  const state = backEnd(() => "data:image/png;base64,AA==");
  renderer.connectMarkdownPreview({ invoke: state.invoke, highlighter: null, icon: () => null });
  const images = new Map(["a", "b", "c", "d"].map((url) => [url, [placeholder(url)]]));
  const controller = new AbortController();
  const done = renderer.loadMarkdownRemoteImages(images, controller.signal);
  await new Promise((resolve) => setTimeout(resolve, 0));
  controller.abort();
  await settle(state);
  await done;
  assert.deepEqual(state.asked, ["a", "b", "c"]);
  assert.deepEqual([...images.values()].flat().map((spot) => spot.replacedBy), [null, null, null, null]);
});
