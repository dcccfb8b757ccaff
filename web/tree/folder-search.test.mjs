import test from "node:test";
import assert from "node:assert/strict";
import { load } from "../editor/testing/load.mjs";
import { ManualClock, settle } from "../documents/testing/clock.mjs";

const { FolderSearch, FOLDER_SEARCH_DELAY_MS } = await load("../tree/folder-search.ts");

// A window's search against a back end whose replies the test releases.
function fixture() {
  const clock = new ManualClock();
  const calls = [];
  const pending = [];
  const logs = [];
  const state = { root: "/w", renders: 0 };
  const host = {
    call: (command, args) => {
      calls.push([command, args]);
      if (command === "cancel_directory_search") return Promise.resolve(null);
      return new Promise((resolve, reject) => pending.push({ args, resolve, reject }));
    },
    root: () => state.root,
    showIgnored: () => false,
    render: () => state.renders++,
    log: (message) => logs.push(message),
    setTimer: clock.setTimer,
    clearTimer: clock.clearTimer,
  };
  const search = new FolderSearch(host);
  const searches = () => calls.filter(([command]) => command === "search_directory_entries").map(([, args]) => args);
  const cancels = () => calls.filter(([command]) => command === "cancel_directory_search").map(([, args]) => args.requestId);
  return { clock, search, state, pending, logs, searches, cancels };
}

const entry = (path, isDirectory = false) => ({ path, name: path.split("/").at(-1), isDirectory, hasChildren: false });

test("keystrokes within the delay send one cancel each and one search for the last text", async () => {
  const f = fixture();
  for (const text of ["a", "ab", " abc "]) {
    f.search.schedule(text);
    await f.clock.advance(100);
  }
  assert.deepEqual(f.cancels(), [1, 2, 3], "each cancel carries the new number");
  assert.deepEqual(f.searches(), []);
  assert.equal(f.search.loading, true);
  await f.clock.advance(FOLDER_SEARCH_DELAY_MS - 100);
  assert.deepEqual(f.searches(), [{ path: "/w", query: "abc", showIgnored: false, requestId: 3 }]);
  f.pending[0].resolve([entry("/w/abc.txt")]);
  await settle();
  assert.deepEqual(f.search.results, [entry("/w/abc.txt")]);
  assert.equal(f.search.loading, false);
});

test("blank text, no workspace and a cleared field search nothing and drop a running reply", async () => {
  const f = fixture();
  f.search.schedule("   ");
  await f.clock.advance(500);
  assert.deepEqual(f.searches(), [], "whitespace only is no query");
  assert.equal(f.search.loading, false);

  f.search.schedule("x");
  await f.clock.advance(FOLDER_SEARCH_DELAY_MS);
  assert.equal(f.searches().length, 1);
  f.search.schedule("");
  assert.equal(f.search.loading, false, "the tree shows again at once");
  f.pending[0].resolve([entry("/w/x")]);
  await settle();
  assert.deepEqual(f.search.results, [], "the running search's reply is dropped");

  f.state.root = null;
  f.search.schedule("x");
  await f.clock.advance(500);
  assert.equal(f.searches().length, 1, "no search without a workspace");
});

test("Enter searches at once and drops the pending delayed search", async () => {
  const f = fixture();
  f.search.schedule("ab");
  const now = f.search.searchNow("abc");
  assert.deepEqual(f.searches().map((args) => [args.query, args.requestId]), [["abc", 2]]);
  f.pending[0].resolve([entry("/w/abc", true)]);
  await now;
  await f.clock.advance(1000);
  assert.equal(f.searches().length, 1, "the delayed one never runs");
  assert.equal(f.search.results.length, 1);
});

test("stale replies and the cancelled answer are dropped silently; a failure of the newest empties the results", async () => {
  const f = fixture();
  const first = f.search.searchNow("a");
  const second = f.search.searchNow("ab");
  f.pending[0].reject("DIRECTORY_SEARCH_CANCELLED");
  await first;
  assert.equal(f.search.loading, true, "the older request leaves the state alone");
  assert.deepEqual(f.logs, []);
  f.pending[1].resolve([entry("/w/ab")]);
  await second;
  assert.equal(f.search.results.length, 1);

  const third = f.search.searchNow("abc");
  f.pending[2].reject("Path is not a directory.");
  await third;
  assert.deepEqual(f.logs, ["Failed to search folder tree."]);
  assert.deepEqual(f.search.results, []);
  assert.equal(f.search.loading, false);

  const fourth = f.search.searchNow("abcd");
  f.state.root = "/other";
  f.pending[3].resolve([entry("/w/abcd")]);
  await fourth;
  assert.deepEqual(f.search.results, [], "a reply after the root changed is dropped");
});

test("a new query closes the folders group; a failed cancel is logged only while newest", async () => {
  const logs = [];
  const fail = true;
  const search = new FolderSearch({
    call: (command) => (command === "cancel_directory_search" && fail ? Promise.reject("gone") : new Promise(() => {})),
    root: () => "/w",
    showIgnored: () => true,
    render() {},
    log: (message) => logs.push(message),
    setTimer: () => 1,
    clearTimer() {},
  });
  search.foldersExpanded = true;
  search.schedule("a");
  assert.equal(search.foldersExpanded, false);
  search.nextRequest();
  await settle();
  assert.deepEqual(logs, ["Failed to cancel the previous folder search."], "only the newest number's failure");
});
