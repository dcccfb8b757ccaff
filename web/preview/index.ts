/// The markdown preview's part of the page: its hooks into the documents and
/// the shell, the image question and the contents tree's resizer.
import "./preview.css";
import { addTextApplier } from "../shell/apply-texts.ts";
import { pageHooks } from "../shell/hooks.ts";
import { documentHooks, tabs } from "../documents/index.ts";
import { bindMarkdownGuide } from "./guide.ts";
import { bindImageConsent } from "./image-consent.ts";
import { isMarkdownPreviewShown, isPreviewFocused, markdownTabToggle, previewShowing, refreshMarkdownPreview } from "./markdown-preview.ts";
import { bindOutlineResizer } from "./outline-width.ts";
import { bindPreviewTheme, refreshPreviewThemeLabels } from "./theme-panel.ts";

export function bindMarkdownPreview(): void {
  documentHooks.previewShowing = previewShowing;
  documentHooks.refreshMarkdownPreview = refreshMarkdownPreview;
  documentHooks.markdownTabToggle = markdownTabToggle;
  pageHooks.isPreviewFocused = isPreviewFocused;
  pageHooks.isMarkdownPreviewShown = isMarkdownPreviewShown;
  bindMarkdownGuide();
  bindImageConsent();
  bindOutlineResizer();
  bindPreviewTheme();
  addTextApplier(7, refreshPreviewThemeLabels);
  // The guide's text follows the interface language.
  addTextApplier(6, () => {
    if (tabs.tabs.some((record) => record.markdownGuide)) refreshMarkdownPreview();
  });
}
