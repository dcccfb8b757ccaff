/// The language tools: their table, the tool of a file, the stored per-tool
/// states and the texts of the install and uninstall dialog.
import { extensionOf } from "../editor/language.ts";

export const languageToolIds = ["typescript", "web", "php", "python", "rust", "yaml", "go", "cpp", "java", "lua"] as const;
export type LanguageToolId = (typeof languageToolIds)[number];
export type LanguageToolState = "notInstalled" | "installed" | "enabled";

export interface LanguageTool {
  name: string;
  extensions: string;
  note: string;
}

export const languageTools: Record<LanguageToolId, LanguageTool> = {
  typescript: { name: "JavaScript / TypeScript", extensions: ".js, .jsx, .ts, .tsx", note: "TypeScript language server" },
  web: { name: "HTML / CSS / JSON", extensions: ".html, .css, .scss, .json", note: "HTML / CSS / JSON language servers" },
  php: { name: "PHP", extensions: ".php, .phtml", note: "PHP language server" },
  python: { name: "Python", extensions: ".py", note: "Python language server" },
  rust: { name: "Rust", extensions: ".rs", note: "rust-analyzer" },
  yaml: { name: "YAML", extensions: ".yaml, .yml", note: "YAML language server" },
  go: { name: "Go", extensions: ".go", note: "gopls" },
  cpp: { name: "C / C++", extensions: ".c, .cpp, .cc, .cxx, .h, .hpp", note: "clangd" },
  java: { name: "Java", extensions: ".java", note: "Eclipse JDT LS" },
  lua: { name: "Lua", extensions: ".lua", note: "Lua language server" },
};

const TOOL_OF_EXTENSION: Record<string, LanguageToolId> = {};
for (const [tool, extensions] of [
  ["typescript", "js mjs cjs jsx ts mts cts tsx"],
  ["web", "html htm css scss sass json"],
  ["php", "php phtml"],
  ["python", "py"],
  ["rust", "rs"],
  ["yaml", "yaml yml"],
  ["go", "go"],
  ["cpp", "c cpp cc cxx h hpp hh hxx"],
  ["java", "java"],
  ["lua", "lua"],
] as const) {
  for (const extension of extensions.split(" ")) TOOL_OF_EXTENSION[extension] = tool;
}

/// The tool of a file path (or a tab title), or null.
export function languageToolForPath(path: string | null | undefined): LanguageToolId | null {
  const extension = extensionOf(path);
  return extension && Object.hasOwn(TOOL_OF_EXTENSION, extension) ? TOOL_OF_EXTENSION[extension] : null;
}

export const LSP_SETTINGS_KEY = "editor.lspSettings";
const STATES: readonly string[] = ["notInstalled", "installed", "enabled"];

export function defaultToolSettings(): Record<LanguageToolId, LanguageToolState> {
  return Object.fromEntries(languageToolIds.map((id) => [id, "notInstalled"])) as Record<LanguageToolId, LanguageToolState>;
}

/// The states from the stored text: a listed tool takes a stored value only
/// when it is one of the three states. Text that is no JSON object throws
/// after nothing was taken, so the caller keeps the defaults and logs.
export function parseToolSettings(stored: string | null): Record<LanguageToolId, LanguageToolState> {
  const settings = defaultToolSettings();
  const value: unknown = JSON.parse(stored ?? "{}");
  if (value === null || typeof value !== "object" || Array.isArray(value)) return settings;
  for (const id of languageToolIds) {
    const state = (value as Record<string, unknown>)[id];
    if (Object.hasOwn(value, id) && typeof state === "string" && STATES.includes(state)) settings[id] = state as LanguageToolState;
  }
  return settings;
}

export function serializeToolSettings(settings: Record<LanguageToolId, LanguageToolState>): string {
  return JSON.stringify(Object.fromEntries(languageToolIds.map((id) => [id, settings[id]])));
}

type Pair = { en: string; ja: string };

/// The dialog's texts, in English and Japanese only; {name} is the tool's name.
export const lspDialogTexts = {
  installTitle: { en: "Add {name} support?", ja: "{name} を追加しますか？" },
  installMessage: {
    en: "Pavix will add the files needed for {name} syntax checks. They run only when you press the syntax check button.",
    ja: "{name} の構文チェックに必要なファイルを追加します。自動では起動せず、下部の構文チェックボタンを押した時だけ使用します。",
  },
  installMessageJava: {
    en: "Pavix will add the files needed for {name} syntax checks. Java must also be installed on this PC to use Java syntax checks.",
    ja: "{name} の構文チェックに必要なファイルを追加します。Java の構文チェックを使うには、このPCに Java が必要です。",
  },
  cancel: { en: "Cancel", ja: "キャンセル" },
  install: { en: "Install", ja: "インストール" },
  installingTitle: { en: "Installing {name}", ja: "{name} をインストール中" },
  installingMessage: {
    en: "Pavix is adding the files needed for {name} diagnostics. Please wait until the installation finishes.",
    ja: "{name} のコード診断に必要なファイルを追加しています。完了するまでこのままお待ちください。",
  },
  installedTitle: { en: "{name} support was added", ja: "{name} を追加しました" },
  installedMessage: {
    en: "{name} installation is complete. Use it from the syntax check button.",
    ja: "{name} のインストールが完了しました。下部の構文チェックボタンから使用できます。",
  },
  close: { en: "Close", ja: "閉じる" },
  uninstallTitle: { en: "Uninstall {name}?", ja: "{name} をアンインストールしますか？" },
  uninstallMessage: { en: "Pavix will remove the syntax check files it added for {name}.", ja: "Pavix が追加した {name} の構文チェックファイルを削除します。" },
  uninstall: { en: "Uninstall", ja: "アンインストール" },
  uninstallingTitle: { en: "Uninstalling {name}", ja: "{name} をアンインストール中" },
  uninstallingMessage: { en: "Removing files.", ja: "ファイルを削除しています。" },
  uninstalledTitle: { en: "{name} was uninstalled", ja: "{name} をアンインストールしました" },
  uninstalledMessage: { en: "Pavix removed the files it added.", ja: "Pavix が追加したファイルを削除しました。" },
  failureTitle: { en: "Installation failed", ja: "インストールできませんでした" },
  installNotCompleted: { en: "The installation did not finish. Please try again.", ja: "インストールは完了しませんでした。もう一度お試しください。" },
  notConfigured: { en: "The language support download file is not configured yet.", ja: "言語サポートの配布ファイルがまだ設定されていません。" },
  installFailed: { en: "Installation failed.", ja: "インストールできませんでした。" },
  uninstallFailed: { en: "Uninstallation failed.", ja: "アンインストールできませんでした。" },
} satisfies Record<string, Pair>;

export type LspDialogText = keyof typeof lspDialogTexts;

function pick(pair: Pair, japanese: boolean): string {
  return japanese ? pair.ja : pair.en;
}

/// The failure message of an install from the back end's error text.
export function installErrorText(error: string, japanese: boolean): string {
  if (error.includes("LSP pack download URL is not configured yet")) return pick(lspDialogTexts.notConfigured, japanese);
  return `${pick(lspDialogTexts.installFailed, japanese)}\n${error}`;
}

export function uninstallErrorText(error: string, japanese: boolean): string {
  return `${pick(lspDialogTexts.uninstallFailed, japanese)}\n${error}`;
}

/// The text of a failed command's rejection.
export function errorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  if (error && typeof error === "object" && typeof (error as { message?: unknown }).message === "string") return (error as { message: string }).message;
  return String(error);
}
