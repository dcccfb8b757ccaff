/// The editor page: the template and load-time settings first, then every
/// part's listeners, then the start-up sequence.
import "./page-setup.ts";
import { addTextApplier } from "./apply-texts.ts";
import { bindPageClicks } from "./clicks.ts";
import { bindGlobalKeys } from "./keyboard.ts";
import { bindLanguageMenu } from "./language-menu.ts";
import { setModalCancel } from "./modals.ts";
import { bindPopoverButtons, bindToolbarScrolling } from "./popovers.ts";
import { bindSettingsMenu } from "./settings-menu.ts";
import { bindShortcutsPanel } from "./shortcuts-panel.ts";
import { startPage } from "./startup.ts";
import { bindStaticTexts } from "./static-texts.ts";
import { bindThemePanel } from "./theme-panel.ts";
import { refreshTooltip } from "./tooltips.ts";
import { bindViewControls, cancelProportionalFont } from "./view-controls.ts";
import { bindPageWindowEvents } from "./window-events.ts";
import { bindDocuments } from "../documents/index.ts";
import { bindFolderTree } from "../tree/index.ts";
import { bindCompare } from "../compare/index.ts";
import { bindLanguageTools } from "../language-tools/index.ts";
import { bindOnline } from "../online/index.ts";
import { bindMarkdownPreview } from "../preview/index.ts";
// The editor core binds itself over the template when its module loads.
import "../editor/index.ts";
import { bindEditorFeatures } from "../editor/features/index.ts";

bindStaticTexts();
addTextApplier(8, refreshTooltip);
bindLanguageMenu();
bindPopoverButtons();
bindViewControls();
bindSettingsMenu();
bindThemePanel();
bindShortcutsPanel();
setModalCancel("proportionalFont", cancelProportionalFont);
bindGlobalKeys();
bindPageClicks();
bindToolbarScrolling();
bindPageWindowEvents();
bindDocuments();
bindFolderTree();
bindCompare();
bindEditorFeatures();
bindLanguageTools();
bindOnline();
bindMarkdownPreview();

void startPage();
