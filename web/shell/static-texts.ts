/// The fixed labels of the template, put in the current language at each
/// language change. Lists and states that parts fill themselves are theirs.

import { addTextApplier, type TextStep } from "./apply-texts.ts";
import { text, type TextTable } from "./texts.ts";
import { appVersion } from "./version.ts";

/// [step, element id, table, key, attribute (text content when absent)]
type Label = [TextStep, string, TextTable, string, string?];

const labels: Label[] = [
  [3, "syntax-theme-title", "interface", "syntaxThemeTitle"],
  [3, "syntax-theme-reset", "interface", "reset"],
  [3, "syntax-theme-preset-label", "themePanel", "preset"],
  [4, "app-settings-button", "settings", "settings", "aria-label"],
  [4, "auto-indent-label", "settings", "autoIndent"],
  [4, "indent-style-label", "settings", "indentStyle"],
  [4, "indent-spaces-option", "settings", "indentSpaces"],
  [4, "indent-tabs-option", "settings", "indentTabs"],
  [4, "line-wrap-label", "settings", "longLines"],
  [4, "line-wrap-scroll-option", "settings", "horizontalScroll"],
  [4, "line-wrap-wrap-option", "settings", "wrapLines"],
  [4, "brace-pair-label", "settings", "bracePair"],
  [4, "brace-pair-same-line-option", "settings", "bracePairSameLine"],
  [4, "brace-pair-block-option", "settings", "bracePairBlock"],
  [4, "brace-pair-none-option", "settings", "bracePairNone"],
  [4, "quote-pair-label", "settings", "quotePair"],
  [4, "quote-pair-same-line-option", "settings", "quotePairSameLine"],
  [4, "quote-pair-block-option", "settings", "quotePairBlock"],
  [4, "quote-pair-none-option", "settings", "quotePairNone"],
  [4, "suggest-label", "settings", "suggest"],
  [4, "suggest-show-option", "settings", "suggestShow"],
  [4, "suggest-auto-close-tag-option", "settings", "suggestAutoCloseTag"],
  [4, "suggest-none-option", "settings", "suggestNone"],
  [4, "contact-menu-item", "settings", "contact"],
  [4, "non-monospace-font-title", "settings", "nonMonospaceFontTitle"],
  [4, "non-monospace-font-message", "settings", "nonMonospaceFontMessage"],
  [4, "non-monospace-font-cancel", "settings", "cancel"],
  [4, "non-monospace-font-apply", "settings", "apply"],
  [4, "app-update-notice", "update", "notice"],
  [4, "app-update-title", "update", "title"],
  [4, "app-update-later", "update", "later"],
  [4, "app-update-open", "update", "open"],
  [4, "contact-title", "settings", "contact"],
  [4, "contact-message-label", "settings", "message"],
  [4, "contact-email-label", "settings", "replyEmail"],
  [4, "contact-cancel", "settings", "cancel"],
  [4, "contact-send", "settings", "send"],
  [5, "font-family-label", "interface", "fontFamily"],
  [5, "font-weight-label", "interface", "fontWeight"],
  [5, "font-weight-note", "interface", "fontWeightNote"],
  [5, "letter-spacing-title", "interface", "letterSpacing"],
  [5, "editor-render-loader-text", "interface", "loading"],
  [5, "format-title", "interface", "formatTitle"],
  [5, "encoding-label", "interface", "encoding"],
  [5, "line-ending-label", "interface", "lineEnding"],
  [5, "folder-search-input", "interface", "treeSearchPlaceholder", "placeholder"],
  [5, "replace-find-label", "interface", "findText"],
  [5, "replace-with-label", "interface", "replaceWith"],
  [5, "replace-all", "interface", "replaceAll"],
  [5, "replace-close", "interface", "close", "aria-label"],
  [5, "large-file-title", "interface", "largeFileTitle"],
  [5, "large-file-message", "interface", "largeFileMessage"],
  [5, "large-file-note", "interface", "largeFileLightNote"],
  [5, "large-file-full", "interface", "largeFileFull"],
  [5, "large-file-light", "interface", "largeFileLight"],
  [5, "large-file-cancel", "interface", "largeFileCancel"],
  [5, "diff-title", "interface", "fileCompareTitle"],
  [5, "diff-exit", "interface", "fileCompareEnd"],
  [5, "diff-no-difference-message", "interface", "fileCompareNoDifference"],
  [5, "diff-no-difference-ok", "interface", "ok"],
  [5, "diff-accept-left", "compare", "accept"],
  [5, "diff-accept-right", "compare", "accept"],
  [5, "markdown-image-title", "imageConsent", "title"],
  [5, "markdown-image-question", "imageConsent", "question"],
  [5, "markdown-image-no", "imageConsent", "no"],
  [5, "markdown-image-yes", "imageConsent", "yes"],
  [1, "markdown-outline-title", "markdownPreview", "outline"],
  [1, "markdown-outline-resizer", "markdownPreview", "outline", "aria-label"],
  [1, "markdown-preview", "markdownPreview", "preview", "aria-label"],
  [7, "snippets-title", "interface", "snippetsTitle"],
  [7, "snippet-register", "interface", "snippetRegister"],
  [7, "snippet-save", "interface", "snippetSave"],
  [7, "snippet-delete", "interface", "snippetDelete"],
  [7, "snippet-cancel", "interface", "snippetCancel"],
  [7, "symbols-title", "interface", "symbolsTitle"],
  [7, "symbols-description", "interface", "symbolsDescription"],
  [7, "symbols-search", "interface", "symbolsSearchPlaceholder", "placeholder"],
  [7, "indent-convert-button", "indentConvert", "title", "aria-label"],
  [7, "indent-convert-title", "indentConvert", "title"],
  [7, "indent-convert-width-label", "indentConvert", "width"],
  [7, "indent-convert-scope", "indentConvert", "scope"],
  [7, "indent-convert-to-tabs", "indentConvert", "toTabs"],
  [7, "indent-convert-to-spaces", "indentConvert", "toSpaces"],
  [7, "shortcuts-title", "interface", "shortcutTitle"],
  [7, "lsp-title", "interface", "lspTitle"],
  [7, "lsp-description", "interface", "lspDescription"],
  [7, "lsp-notice", "interface", "lspStoreSafeNotice"],
];

/// Entries of the two context menus by their action.
const menuEntries: Array<[TextStep, string, string]> = [
  [6, "#folder-context-menu [data-action='new-file']", "contextNewFile"],
  [6, "#folder-context-menu [data-action='new-folder']", "contextNewFolder"],
  [6, "#folder-context-menu [data-action='rename']", "contextRename"],
  [6, "#folder-context-menu [data-action='delete']", "contextDelete"],
  [6, "#folder-context-menu [data-action='reveal']", "contextReveal"],
  [6, "#folder-context-menu [data-action='copy-path']", "contextCopyPath"],
  [6, "#tab-context-menu [data-action='save']", "tabContextSave"],
  [6, "#tab-context-menu [data-action='save-as']", "tabContextSaveAs"],
  [6, "#tab-context-menu [data-action='open-new-window']", "tabContextOpenInNewWindow"],
  [6, "#tab-context-menu [data-action='close']", "tabContextClose"],
];

function put(element: Element | null, value: string, attribute?: string): void {
  if (!element) return;
  if (attribute) element.setAttribute(attribute, value);
  else element.textContent = value;
}

/// The snippet form's labels hold their field: only the label's own text changes.
function putLabelText(id: string, value: string): void {
  const span = document.querySelector(`#${id} > span`);
  put(span, value);
}

export function bindStaticTexts(): void {
  for (const step of [1, 3, 4, 5, 6, 7] as const) {
    addTextApplier(step, () => {
      for (const [labelStep, id, table, key, attribute] of labels) {
        if (labelStep === step) put(document.getElementById(id), text(table, key), attribute);
      }
      for (const [entryStep, selector, key] of menuEntries) {
        if (entryStep === step) put(document.querySelector(selector), text("interface", key));
      }
      if (step === 4) put(document.getElementById("app-version"), `${text("settings", "version")} ${appVersion}`);
      if (step === 5) {
        const panel = document.getElementById("replace-panel");
        const mode = panel?.dataset.mode === "find" ? "find" : "replace";
        put(document.getElementById("replace-title"), text("interface", mode === "find" ? "findTitle" : "replaceTitle"));
        put(document.getElementById("replace-next"), text("interface", mode === "find" ? "replaceSearch" : "replaceNext"));
      }
      if (step === 7) {
        putLabelText("snippet-title-label", text("interface", "snippetTitle"));
        putLabelText("snippet-content-label", text("interface", "snippetContent"));
      }
    });
  }
}
