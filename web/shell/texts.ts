/// Interface texts: the twelve languages, the choice of the language and the
/// lookup of a text in the current language with its placeholders filled.

import { en, type LanguageTexts } from "./texts/en.ts";
import { ja } from "./texts/ja.ts";
import { de } from "./texts/de.ts";
import { fr } from "./texts/fr.ts";
import { es } from "./texts/es.ts";
import { ptBr } from "./texts/ptBr.ts";
import { zhHans } from "./texts/zhHans.ts";
import { zhHant } from "./texts/zhHant.ts";
import { it } from "./texts/it.ts";
import { nl } from "./texts/nl.ts";
import { ko } from "./texts/ko.ts";
import { hi } from "./texts/hi.ts";

export type { LanguageTexts };

/// The interface languages in menu order, with the browser tags that choose each.
export const interfaceLanguages = [
  { code: "en", label: "English", shortLabel: "EN", tags: ["en"] },
  { code: "ja", label: "日本語", shortLabel: "JA", tags: ["ja"] },
  { code: "de", label: "Deutsch", shortLabel: "DE", tags: ["de"] },
  { code: "fr", label: "Français", shortLabel: "FR", tags: ["fr"] },
  { code: "es", label: "Español", shortLabel: "ES", tags: ["es"] },
  { code: "ptBr", label: "Português do Brasil", shortLabel: "PT-BR", tags: ["pt-br"] },
  { code: "zhHans", label: "简体中文", shortLabel: "ZH", tags: ["zh-hans", "zh-cn", "zh-sg"] },
  { code: "zhHant", label: "繁體中文", shortLabel: "ZH-TW", tags: ["zh-hant", "zh-tw", "zh-hk", "zh-mo"] },
  { code: "it", label: "Italiano", shortLabel: "IT", tags: ["it"] },
  { code: "nl", label: "Nederlands", shortLabel: "NL", tags: ["nl"] },
  { code: "ko", label: "한국어", shortLabel: "KO", tags: ["ko"] },
  { code: "hi", label: "हिन्दी", shortLabel: "HI", tags: ["hi"] },
] as const;

export type LanguageCode = (typeof interfaceLanguages)[number]["code"];

/// Every language's tables, keyed by language code.
export const textTables: Record<LanguageCode, LanguageTexts> = { en, ja, de, fr, es, ptBr, zhHans, zhHant, it, nl, ko, hi };

export type TextTable = keyof LanguageTexts;
export type TextValues = Record<string, string | number>;

/// Order in which browser tags are tested against the languages.
const detectionOrder: LanguageCode[] = ["ja", "de", "fr", "es", "ptBr", "it", "nl", "zhHant", "zhHans", "ko", "hi", "en"];

export const languageStorageKey = "editor.language";

let language: LanguageCode = "en";

/// The language the page currently shows.
export function currentLanguage(): LanguageCode {
  return language;
}

export function setCurrentLanguage(code: LanguageCode): void {
  language = code;
}

export function isLanguageCode(value: unknown): value is LanguageCode {
  return typeof value === "string" && interfaceLanguages.some((entry) => entry.code === value);
}

export function languageInfo(code: LanguageCode) {
  return interfaceLanguages.find((entry) => entry.code === code) ?? interfaceLanguages[0];
}

/// Picks the interface language from the browser's preferred tags: the first tag
/// that names one of the languages decides; English when none does.
export function detectInterfaceLanguage(tags: readonly string[]): LanguageCode {
  for (const raw of tags) {
    if (typeof raw !== "string") continue;
    const tag = raw.trim().replaceAll("_", "-").toLowerCase();
    if (!tag) continue;
    for (const code of detectionOrder) {
      const bases = languageInfo(code).tags as readonly string[];
      if (bases.some((base) => tag === base || tag.startsWith(base + "-"))) return code;
    }
  }
  return "en";
}

/// The stored language when valid, else the detected one, which is stored.
export function loadInterfaceLanguage(
  storage: Pick<Storage, "getItem" | "setItem">,
  preferred: readonly string[],
): LanguageCode {
  let stored: string | null = null;
  try {
    stored = storage.getItem(languageStorageKey);
  } catch {
    stored = null;
  }
  if (isLanguageCode(stored)) return stored;
  const detected = detectInterfaceLanguage(preferred);
  try {
    storage.setItem(languageStorageKey, detected);
  } catch (error) {
    console.warn("Failed to store the interface language.", error);
  }
  return detected;
}

/// Replaces every {name} whose name is among the values, all occurrences.
export function fillPlaceholders(template: string, values?: TextValues): string {
  if (!values) return template;
  return template.replace(/\{([A-Za-z]+)\}/g, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(values, name) ? String(values[name]) : whole,
  );
}

/// A text of one table in the current language, else in English, else the key.
export function text(table: TextTable, key: string, values?: TextValues, code: LanguageCode = language): string {
  const own = (textTables[code]?.[table] as Record<string, string> | undefined)?.[key];
  const fallback = (en[table] as Record<string, string>)[key];
  const found = typeof own === "string" ? own : typeof fallback === "string" ? fallback : key;
  return fillPlaceholders(found, values);
}

/// A text of the main interface table.
export function t(key: keyof LanguageTexts["interface"] | string, values?: TextValues): string {
  return text("interface", key, values);
}

/// Texts that exist only in English and Japanese: Japanese for ja, English otherwise.
export function englishOrJapanese(texts: { en: string; ja: string }, values?: TextValues): string {
  return fillPlaceholders(language === "ja" ? texts.ja : texts.en, values);
}

/// "Primary" in a key combination, as this platform names it.
export function primaryKeyName(platform: string, userAgent: string): string {
  return platform.toLowerCase().includes("mac") || userAgent.toLowerCase().includes("mac os") ? "Cmd" : "Ctrl";
}
