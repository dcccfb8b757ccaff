import test from "node:test";
import assert from "node:assert/strict";
import { load } from "../editor/testing/load.mjs";

const update = await load("../online/update-logic.ts");
const contact = await load("../online/contact-logic.ts");
const shared = await load("../online/shared-settings.ts");
const edition = await load("../online/edition-logic.ts");
const { memoryStorage } = await load("../shell/storage.ts");

const day = 86_400_000;
const hour = 3_600_000;

test("versions compare group by group; texts that do not parse compare equal", () => {
  const cases = [
    ["1.4", "1.3.1", 1], ["1.10", "1.9", 1], ["1.3.1.0", "1.3.1", 0], ["1.3.1", "1.3.2", -1],
    ["v1.4.0", "1.3.1", 1], [" V2 ", "1.9.9", 1], ["1.4-beta", "1.3.1", 0], ["", "1", 0], ["1..2", "1", 0],
    ["9007199254740992", "1", 0], ["9007199254740991", "1", 1], ["01.02", "1.2", 0],
  ];
  for (const [a, b, expected] of cases) assert.equal(update.compareVersions(a, b), expected, `${a} vs ${b}`);
});

test("update information is valid only with two to four plain groups and a DDDD-DD-DD date", () => {
  const cases = [
    [{ latestVersion: "1.4.0", publishedAt: "2026-02-30" }, true], [{ latestVersion: "1.4", publishedAt: "9999-99-99" }, true],
    [{ latestVersion: "1.2.3.4", publishedAt: "2026-01-01" }, true], [{ latestVersion: "v1.4.0", publishedAt: "2026-01-01" }, false],
    [{ latestVersion: "1", publishedAt: "2026-01-01" }, false], [{ latestVersion: "1.2.3.4.5", publishedAt: "2026-01-01" }, false],
    [{ latestVersion: "1.4.0b", publishedAt: "2026-01-01" }, false], [{ latestVersion: "1.4", publishedAt: "2026-1-01" }, false],
    [{ latestVersion: "1.4", publishedAt: "2026-01-1" }, false], [{ latestVersion: 14, publishedAt: "2026-01-01" }, false],
    [null, false], ["1.4", false],
  ];
  for (const [value, valid] of cases) assert.equal(update.isValidUpdateInfo(value), valid, JSON.stringify(value));
  const storage = memoryStorage({ "editor.appUpdateCachedInfo": "{not json" });
  assert.equal(update.loadCachedUpdateInfo(storage), null);
  storage.setItem("editor.appUpdateCachedInfo", JSON.stringify({ latestVersion: "1.4.0", publishedAt: "2026-02-03", extra: 1 }));
  assert.deepEqual(update.loadCachedUpdateInfo(storage), { latestVersion: "1.4.0", publishedAt: "2026-02-03" });
});

test("a check is due without a check of this version, a day after the last, or when the clock went back", () => {
  const now = 1_800_000_000_000;
  const stored = (lastCheckedAt, version = "1.3.1") =>
    memoryStorage({ ...(lastCheckedAt === undefined ? {} : { "editor.appUpdateLastCheckedAt": lastCheckedAt }), "editor.appUpdateCheckedAppVersion": version });
  const cases = [
    [memoryStorage(), true], [stored(String(now - 23 * hour)), false], [stored(String(now - day)), true],
    [stored(String(now + day)), true], [stored(String(now - 60_000), "1.3.0"), true], [stored("abc"), true],
    [stored("0"), true], [stored(undefined), true], [stored(String(now - 60_000)), false],
  ];
  cases.forEach(([storage, due], i) => assert.equal(update.isUpdateCheckDue(storage, now, "1.3.1"), due, `case ${i}`));
});

function checker({ storage = memoryStorage(), replies, mayCheck = true }) {
  const clock = { now: 1_800_000_000_000 };
  const calls = [];
  const infos = [];
  const made = update.createUpdateChecker({
    storage,
    now: () => clock.now,
    check: () => {
      calls.push(clock.now);
      const reply = replies.shift();
      return reply instanceof Error ? Promise.reject(reply) : Promise.resolve(reply);
    },
    runningVersion: "1.3.1",
    mayCheck,
    onInfo: (info) => infos.push(info),
  });
  return { made, clock, calls, infos, storage };
}

test("attempts: one an hour after a failure, stored answers, a day's rest after a valid one", async () => {
  const run = checker({ replies: [new Error("offline"), { latestVersion: "1.4.0", publishedAt: "2026-02-03" }, { latestVersion: "1.4.1", publishedAt: "2026-03-01" }] });
  await run.made.attempt();
  run.clock.now += 60_000;
  await run.made.attempt();
  assert.equal(run.calls.length, 1, "a second attempt within the hour sends nothing");
  assert.equal(run.storage.getItem("editor.appUpdateLastCheckedAt"), null);
  run.clock.now += hour;
  await run.made.attempt();
  assert.equal(run.calls.length, 2);
  assert.deepEqual(run.infos, [{ latestVersion: "1.4.0", publishedAt: "2026-02-03" }]);
  assert.equal(run.storage.getItem("editor.appUpdateLastCheckedAt"), String(run.clock.now));
  assert.equal(run.storage.getItem("editor.appUpdateCheckedAppVersion"), "1.3.1");
  assert.deepEqual(JSON.parse(run.storage.getItem("editor.appUpdateCachedInfo")), { latestVersion: "1.4.0", publishedAt: "2026-02-03" });
  run.clock.now += 23 * hour;
  await run.made.attempt();
  assert.equal(run.calls.length, 2, "not due before a day has passed");
  run.clock.now += hour;
  await run.made.attempt();
  assert.equal(run.calls.length, 3);
  assert.equal(run.infos.at(-1).latestVersion, "1.4.1");
});

test("attempts: an invalid answer records nothing, a torn-off window never asks, one attempt at a time", async () => {
  const invalid = checker({ replies: [{ latestVersion: "v1.4.0", publishedAt: "2026-02-03" }] });
  await invalid.made.attempt();
  assert.equal(invalid.calls.length, 1);
  assert.deepEqual(invalid.infos, []);
  assert.equal(invalid.storage.getItem("editor.appUpdateLastCheckedAt"), null);
  const torn = checker({ replies: [], mayCheck: false });
  await torn.made.attempt();
  assert.equal(torn.calls.length, 0);
  let release;
  let asked = 0;
  const held = update.createUpdateChecker({
    storage: memoryStorage(), now: () => 5 * day, runningVersion: "1.3.1", mayCheck: true, onInfo: () => {},
    check: () => { asked++; return new Promise((resolve) => { release = resolve; }); },
  });
  const first = held.attempt();
  assert.equal(held.running, true);
  await held.attempt();
  assert.equal(asked, 1, "no second request while one runs");
  release(null);
  await first;
  assert.equal(held.running, false);
});

test("the notice: dot and entry for a newer version, Later hides the dot until a higher one", () => {
  const info = (latestVersion) => ({ latestVersion, publishedAt: "2026-02-03" });
  const cases = [
    [null, null, { newer: false, dot: false, entry: false }],
    [info("1.3.1"), null, { newer: false, dot: false, entry: false }],
    [info("1.4.0"), null, { newer: true, dot: true, entry: true }],
    [info("1.4.0"), "1.4.0", { newer: true, dot: false, entry: true }],
    [info("1.4.1"), "1.4.0", { newer: true, dot: true, entry: true }],
    [info("1.4.0"), "1.5", { newer: true, dot: false, entry: true }],
  ];
  for (const [current, dismissed, expected] of cases) assert.deepEqual(update.updateNoticeState(current, dismissed, "1.3.1"), expected, JSON.stringify([current, dismissed]));
});

test("contact weight and address rules", () => {
  const japanese = (n) => "\u3042".repeat(n);
  assert.equal(contact.messageWeight("a".repeat(29)), 29);
  assert.equal(contact.messageWeight(japanese(15)), 30);
  assert.equal(contact.messageWeight(japanese(14) + "a"), 29);
  assert.equal(contact.messageWeight("\u{1F600}"), 2, "a code point outside the BMP weighs 2");
  const problems = [
    ["a".repeat(29), "a@b.c", "messageTooShort"], [japanese(15), "a@b.c", null], [japanese(14) + "a", "a@b.c", "messageTooShort"],
    ["", "a@b.c", "messageTooShort"], ["short", "bad", "messageTooShort"], ["a".repeat(30), "user@example", "emailInvalid"],
    ["a".repeat(30), "us er@example.com", "emailInvalid"], ["a".repeat(30), "a@b@c.d", "emailInvalid"],
    ["a".repeat(30), "a".repeat(243) + "@example.com", "emailInvalid"], ["a".repeat(30), "a".repeat(242) + "@example.com", null],
    ["a".repeat(30), "user@mail.example.com", null],
  ];
  for (const [message, address, problem] of problems) assert.equal(contact.contactInputProblem(message, address), problem, `${message.slice(0, 8)} ${address.slice(0, 20)}`);
});

function sharedPage(initial, record, { failWrite = false, quotaKeys = [] } = {}) {
  const storage = memoryStorage(initial);
  const setItem = storage.setItem;
  storage.setItem = (key, value) => {
    if (quotaKeys.includes(key)) throw new Error("QuotaExceededError");
    setItem(key, value);
  };
  const calls = [];
  const warnings = [];
  const made = shared.createSharedSettings({
    storage,
    mainWindow: true,
    warn: (message) => warnings.push(message),
    call: async (name, args) => {
      calls.push([name, args]);
      if (name === "read_shared_editor_settings") {
        if (record instanceof Error) throw record;
        return record;
      }
      if (failWrite) throw new Error("disk full");
      return null;
    },
  });
  return { storage, calls, warnings, made };
}

test("import: a newer store record is taken once, the stamp stored", async () => {
  const record = { sourceChannel: "store", updatedAtMs: 5, settings: { "editor.language": "fr", "editor.other": "x", "editor.syntaxTheme": 3 } };
  const page = sharedPage({ "editor.language": "en", "editor.snippets": "[1]" }, record);
  assert.equal(await page.made.importOther(), "changed");
  assert.equal(page.storage.getItem("editor.language"), "fr");
  assert.equal(page.storage.getItem("editor.snippets"), "[1]", "a key the record lacks keeps its local value");
  assert.equal(page.storage.getItem("editor.other"), null);
  assert.equal(page.storage.getItem("editor.syntaxTheme"), null, "only strings are taken");
  assert.equal(page.storage.getItem("editor.sharedSettingsImportedAt.store"), "5");
  assert.equal(await page.made.importOther(), "unchanged", "the same record is not taken again");
  assert.equal(page.made.lastSynced, JSON.stringify({ "editor.language": "fr", "editor.snippets": "[1]" }));
});

test("import: records that do not count and values already equal", async () => {
  const unavailable = [null, new Error("unreadable"), { sourceChannel: "web", updatedAtMs: 5, settings: {} },
    { sourceChannel: "store", updatedAtMs: 0, settings: { "editor.language": "fr" } }, { sourceChannel: "store", updatedAtMs: "5", settings: {} }];
  for (const record of unavailable) {
    const page = sharedPage({}, record);
    assert.equal(await page.made.importOther(), "unavailable", JSON.stringify(record));
    assert.equal(page.storage.getItem("editor.language"), null);
  }
  const same = sharedPage({ "editor.language": "fr" }, { sourceChannel: "store", updatedAtMs: 9, settings: { "editor.language": "fr" } });
  assert.equal(await same.made.importOther(), "unchanged");
  assert.equal(same.storage.getItem("editor.sharedSettingsImportedAt.store"), "9");
});

test("import: a value over the storage quota is skipped with a warning, the rest is taken", async () => {
  const record = { sourceChannel: "store", updatedAtMs: 7, settings: { "editor.snippets": "x".repeat(6 * 1024 * 1024), "editor.language": "de" } };
  const page = sharedPage({}, record, { quotaKeys: ["editor.snippets"] });
  assert.equal(await page.made.importOther(), "changed");
  assert.equal(page.storage.getItem("editor.language"), "de");
  assert.equal(page.storage.getItem("editor.snippets"), null);
  assert.equal(page.storage.getItem("editor.sharedSettingsImportedAt.store"), "7");
  assert.equal(page.warnings.length, 1);
});

test("writes: forced or changed only, a failed write tried again, keys in the fixed order", async () => {
  const page = sharedPage({ "editor.language": "ja", "editor.syntaxTheme": "dark", "editor.unshared": "1" }, null);
  await page.made.write(true);
  await page.made.write();
  const writes = () => page.calls.filter(([name]) => name === "write_shared_editor_settings");
  assert.equal(writes().length, 1);
  assert.deepEqual(writes()[0][1], { sourceChannel: "web", settings: { "editor.syntaxTheme": "dark", "editor.language": "ja" }, legacyCompatible: false });
  assert.deepEqual(Object.keys(writes()[0][1].settings), ["editor.syntaxTheme", "editor.language"]);
  page.storage.setItem("editor.language", "ko");
  await page.made.write();
  assert.equal(writes().length, 2);
  const failing = sharedPage({ "editor.language": "ja" }, null, { failWrite: true });
  await failing.made.write();
  await failing.made.write();
  assert.equal(failing.calls.length, 2, "after a failure the next trigger writes again");
  const torn = shared.createSharedSettings({ storage: memoryStorage(), mainWindow: false, call: async () => assert.fail("no call") });
  await torn.write(true);
  assert.equal(await torn.importOther(), "unavailable");
});

test("edition notice: one key per store package, shown until dealt with", () => {
  const status = edition.readEditionStatus({ channel: "web", storeInstalled: true, storePackageFamilyName: "Pavix.Store_1" });
  assert.equal(edition.editionDismissalKey(status, "1.3.1"), "editor.distributionPromptDismissed.web.store-Pavix.Store_1");
  const unnamed = edition.readEditionStatus({ storeInstalled: true, storePackageFamilyName: null });
  assert.equal(edition.editionDismissalKey(unnamed, "1.3.1"), "editor.distributionPromptDismissed.web.store-1.3.1");
  assert.equal(edition.shouldShowEditionNotice(status, null), true);
  assert.equal(edition.shouldShowEditionNotice(status, "true"), false);
  assert.equal(edition.shouldShowEditionNotice(status, "false"), true);
  assert.equal(edition.shouldShowEditionNotice(edition.readEditionStatus({ storeInstalled: false }), null), false);
  assert.equal(edition.readEditionStatus("nope"), null);
});
