import assert from "node:assert/strict";
import { test } from "node:test";
import { loadShell } from "./load.mjs";

const texts = await loadShell("texts.ts");
const { memoryStorage } = await loadShell("storage.ts");
const pageTexts = await loadShell("tests/page-texts-entry.ts");

const placeholders = (value) => [...value.matchAll(/\{([A-Za-z]+)\}/g)].map((match) => match[1]).sort();

test("every language has every key of every table, with the English placeholders", () => {
  const english = texts.textTables.en;
  for (const language of texts.interfaceLanguages) {
    const tables = texts.textTables[language.code];
    assert.ok(tables, `${language.code} has tables`);
    assert.deepEqual(Object.keys(tables).sort(), Object.keys(english).sort(), `${language.code} tables`);
    for (const [table, entries] of Object.entries(english)) {
      assert.deepEqual(Object.keys(tables[table]).sort(), Object.keys(entries).sort(), `${language.code}.${table} keys`);
      for (const [key, value] of Object.entries(entries)) {
        const own = tables[table][key];
        assert.equal(typeof own, "string", `${language.code}.${table}.${key}`);
        assert.notEqual(own.trim(), "", `${language.code}.${table}.${key} is empty`);
        assert.deepEqual(placeholders(own), placeholders(value), `${language.code}.${table}.${key} placeholders`);
      }
    }
  }
});

test("the compare view's labels: the English and Japanese rows as they stand", () => {
  const rows = {
    en: { accept: "Use this content", current: "Current file", compared: "Compared file", pavix: "Pavix content", external: "External changes" },
    ja: { accept: "この内容を採用", current: "現在のファイル", compared: "比較先ファイル", pavix: "Pavixで開いている内容", external: "外部で変更された内容" },
  };
  for (const [code, row] of Object.entries(rows)) assert.deepEqual(texts.textTables[code].compare, row, code);
});

test("every fixed label and tooltip of the page shows a text of the current language", () => {
  const ids = new Set([...pageTexts.pageTemplate.matchAll(/\bid="([^"]+)"/g)].map((match) => match[1]));
  const filled = new Map();
  const missing = [];
  const element = (name) => ({
    set textContent(value) {
      filled.set(name, value);
    },
    setAttribute(attribute, value) {
      filled.set(`${name}[${attribute}]`, value);
    },
    dataset: {},
  });
  const byId = (id) => {
    if (ids.has(id)) return element(`#${id}`);
    missing.push(id);
    return null;
  };
  const previous = globalThis.document;
  globalThis.document = { getElementById: byId, querySelector: (selector) => byId(/^#([\w-]+)/.exec(selector)?.[1] ?? "") && element(selector) };
  try {
    pageTexts.bindStaticTexts();
    for (const language of pageTexts.interfaceLanguages) {
      const own = new Set(Object.values(pageTexts.textTables[language.code]).flatMap((table) => Object.values(table)));
      filled.clear();
      pageTexts.setCurrentLanguage(language.code);
      pageTexts.applyInterfaceTexts();
      assert.ok(filled.size > 0, "labels were filled");
      for (const [where, value] of filled) {
        if (where === "#app-version") assert.ok(value.endsWith(` ${pageTexts.appVersion}`), `${language.code} ${where}: ${value}`);
        else assert.ok(own.has(value), `${language.code} ${where} shows ${JSON.stringify(value)}, not a text of its language`);
      }
    }
  } finally {
    pageTexts.setCurrentLanguage("en");
    globalThis.document = previous;
  }
  assert.deepEqual([...new Set(missing)], [], "labels name elements of the page");

  const tooltipKeys = [...pageTexts.pageTemplate.matchAll(/data-tooltip-key="([^"]+)"/g)].map((match) => match[1]);
  assert.ok(tooltipKeys.length > 0);
  for (const key of tooltipKeys) assert.ok(Object.hasOwn(pageTexts.textTables.en.tooltips, key), `tooltip ${key} has a text`);
});

test("other languages translate the interface rather than copy English", () => {
  for (const language of texts.interfaceLanguages) {
    if (language.code === "en") continue;
    const own = texts.textTables[language.code].interface;
    const differing = Object.entries(texts.textTables.en.interface).filter(([key, value]) => own[key] !== value);
    assert.ok(differing.length > 60, `${language.code} translates most interface texts (${differing.length})`);
  }
});

test("the browser's preferred languages choose the interface language", () => {
  const cases = [
    [["pt-PT", "fr-CA"], "fr"],
    [["pt"], "en"],
    [["pt_BR"], "ptBr"],
    [["zh"], "en"],
    [["zh-HK"], "zhHant"],
    [["ZH-cn"], "zhHans"],
    [["zh-Hant-TW"], "zhHant"],
    [["zh-Hans"], "zhHans"],
    [["en-US", "ja-JP"], "en"],
    [["  ", "xx", "ko-KR"], "ko"],
    [["hi-IN"], "hi"],
    [["nl-BE"], "nl"],
    [["german"], "en"],
    [[], "en"],
  ];
  for (const [tags, expected] of cases) assert.equal(texts.detectInterfaceLanguage(tags), expected, JSON.stringify(tags));
});

test("a stored language is kept; a missing or unknown one is detected and stored", () => {
  const cases = [
    [{ "editor.language": "zhHant" }, ["ja"], "zhHant", "zhHant"],
    [{ "editor.language": "xx" }, ["de-AT"], "de", "de"],
    [{}, ["it"], "it", "it"],
    [{ "editor.language": "JA" }, [], "en", "en"],
  ];
  for (const [initial, preferred, expected, stored] of cases) {
    const storage = memoryStorage(initial);
    assert.equal(texts.loadInterfaceLanguage(storage, preferred), expected);
    assert.equal(storage.getItem("editor.language"), stored);
  }
});

test("lookup falls back to English, then to the key, and fills every placeholder", () => {
  texts.setCurrentLanguage("ja");
  try {
    assert.equal(texts.t("symbolsCount", { count: 1 }), "1 件のシンボル");
    assert.equal(texts.t("noSuchKey"), "noSuchKey");
    assert.equal(texts.text("status", "rowsChars", { rows: 3, chars: 10 }), "3 行 / 10 文字");
    assert.equal(texts.fillPlaceholders("{a} and {a} but {b}", { a: "x" }), "x and x but {b}");
    assert.equal(texts.fillPlaceholders("{a}", { a: "{a}" }), "{a}");
    assert.equal(texts.englishOrJapanese({ en: "Hello {name}", ja: "こんにちは {name}" }, { name: "A" }), "こんにちは A");
  } finally {
    texts.setCurrentLanguage("en");
  }
  assert.equal(texts.t("symbolsCount", { count: 1 }), "1 symbols");
  assert.equal(texts.englishOrJapanese({ en: "Hello", ja: "こんにちは" }), "Hello");
});

test("the main modifier is named after the platform", () => {
  assert.equal(texts.primaryKeyName("MacIntel", ""), "Cmd");
  assert.equal(texts.primaryKeyName("", "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)"), "Cmd");
  assert.equal(texts.primaryKeyName("Linux x86_64", "Mozilla/5.0 (X11; Linux x86_64)"), "Ctrl");
});
