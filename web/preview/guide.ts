/// The markdown syntax guide: a read-only tab shown through the preview, in
/// English or Japanese, opened from the status bar while a markdown file is active.
import english from "./guide/en.txt";
import japanese from "./guide/ja.txt";
import { byId } from "../shell/elements.ts";
import { currentLanguage, text } from "../shell/texts.ts";
import { activateTab, documentHooks, isMarkdownRecord, newUntitledTab, tabs } from "../documents/index.ts";
import type { TabRecord } from "../documents/tab-record.ts";
import { markdownSyntaxButton } from "../language-tools/syntax-check.ts";
import { guideSource } from "./markdown-preview.ts";

// The address the website link examples use.
const GUIDE_SITE = "https://example.com/";

/// The guide's text in the interface language.
export function guideText(): string {
  return (currentLanguage() === "ja" ? japanese : english).replaceAll("@@SITE@@", GUIDE_SITE);
}

function guideTitle(): string {
  return text("markdownGuide", "title");
}

/// Activates the guide tab, made right after the active markdown tab when there is none.
export function openMarkdownGuide(source: TabRecord): void {
  const guide = tabs.tabs.find((record) => record.markdownGuide);
  if (guide?.markdownGuide) {
    guide.markdownGuide.sourceTabId = source.id;
    activateTab(guide.id);
  } else {
    newUntitledTab(true);
  }
  byId("markdown-document")?.focus({ preventScroll: true });
}

export function bindMarkdownGuide(): void {
  guideSource.text = guideText;
  documentHooks.guideTitle = guideTitle;
  documentHooks.guideText = guideText;
  markdownSyntaxButton.owns = (record) => !!record.markdownGuide || isMarkdownRecord(record);
  markdownSyntaxButton.refresh = (record) => {
    const button = byId<HTMLButtonElement>("syntax-check-button");
    if (!button) return;
    const guide = !!record.markdownGuide;
    button.textContent = text("markdownGuide", "open");
    button.disabled = false;
    button.setAttribute("aria-disabled", String(guide));
    button.dataset.action = guide ? "unavailable" : "markdown-guide";
  };
  markdownSyntaxButton.click = (record) => {
    if (!record.markdownGuide) openMarkdownGuide(record);
  };
}
