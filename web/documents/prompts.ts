/// The two document prompts: how to open a large file, and what to do with
/// a file changed on disk. Paths and names are set as text, never as markup.
import { englishOrJapanese, t } from "../shell/texts.ts";
import { externalChanges, largeFileChoice, promptView } from "./documents.ts";
import type { ExternalChange } from "./external-change.ts";
import { formatByteSize, type OpenMode } from "./large-file.ts";
import { baseName } from "./paths.ts";

const externalTexts = {
  title: { en: "File changed outside Pavix", ja: "外部でファイルが変更されました" },
  message: {
    en: "Content changed in another app differs from the content open in Pavix.",
    ja: "他のアプリで変更された内容と、Pavixで開いている内容に差異があります。",
  },
  diff: { en: "Review changes (diff)", ja: "変更内容を確認（diff）" },
  reload: { en: "Use external changes", ja: "外部での変更を採用" },
  keep: { en: "Keep content open in Pavix", ja: "Pavixで開いている内容を維持" },
};

function element(id: string): HTMLElement | null {
  return document.getElementById(id);
}

function setText(id: string, value: string): void {
  const target = element(id);
  if (target) target.textContent = value;
}

function hideLargeFile(): void {
  const modal = element("large-file-modal");
  if (modal) modal.hidden = true;
}

export function isLargeFilePromptOpen(): boolean {
  return element("large-file-modal")?.hidden === false;
}

/// Answers the pending large-file prompt and hides it.
export function answerLargeFilePrompt(answer: OpenMode | null): void {
  hideLargeFile();
  largeFileChoice.answer(answer);
}

function askLargeFileMode(path: string, size: number): Promise<OpenMode | null> {
  const answer = largeFileChoice.ask();
  setText("large-file-title", t("largeFileTitle"));
  setText("large-file-message", t("largeFileMessage"));
  setText("large-file-details", t("largeFileDetails", { name: baseName(path), size: formatByteSize(size) }));
  setText("large-file-note", t("largeFileLightNote"));
  setText("large-file-full", t("largeFileFull"));
  setText("large-file-light", t("largeFileLight"));
  setText("large-file-cancel", t("largeFileCancel"));
  const modal = element("large-file-modal");
  if (modal) modal.hidden = false;
  requestAnimationFrame(() => element("large-file-light")?.focus());
  return answer;
}

function showExternalChange(change: ExternalChange): void {
  setText("external-change-title", englishOrJapanese(externalTexts.title));
  setText("external-change-message", englishOrJapanese(externalTexts.message));
  setText("external-change-path", change.path);
  setText("external-change-diff", englishOrJapanese(externalTexts.diff));
  setText("external-change-reload", englishOrJapanese(externalTexts.reload));
  setText("external-change-keep", englishOrJapanese(externalTexts.keep));
  const modal = element("external-change-modal");
  if (modal) modal.hidden = false;
  element("external-change-diff")?.focus();
}

function hideExternalChange(): void {
  const modal = element("external-change-modal");
  if (modal) modal.hidden = true;
}

/// Attaches the prompts' listeners; called once at load.
export function bindDocumentPrompts(): void {
  promptView.askLargeFileMode = askLargeFileMode;
  promptView.showExternalChange = showExternalChange;
  promptView.hideExternalChange = hideExternalChange;

  const largeModal = element("large-file-modal");
  largeModal?.addEventListener("click", (event) => {
    const target = event.target as HTMLElement;
    const button = target.closest<HTMLElement>("[data-large-file-action]");
    if (button) {
      const action = button.dataset.largeFileAction;
      answerLargeFilePrompt(action === "normal" || action === "lightweight" ? action : null);
    } else if (target === largeModal) {
      answerLargeFilePrompt(null);
    }
  });
  // Escape is the page's global key handler's; this covers the prompt alone.
  largeModal?.addEventListener("keydown", (event) => {
    if (event.key === "Escape") {
      event.preventDefault();
      answerLargeFilePrompt(null);
    }
  });

  element("external-change-diff")?.addEventListener("click", () => externalChanges.reviewExternalChange());
  element("external-change-reload")?.addEventListener("click", () => externalChanges.useExternalChange());
  element("external-change-keep")?.addEventListener("click", () => externalChanges.keepEditorContent());
}
