/// The editor page: inserts the template, reads the settings it needs at load,
/// attaches every listener, then starts the page.
import "./styles.css";
import { pageTemplate } from "./template.ts";
import { replaceIcons } from "./icons.ts";
import { tabDropPlaceholder } from "./elements.ts";
import { loadBehaviorSettings, setBehaviorSettings } from "./settings.ts";
import { storageOf } from "./page-state.ts";
import { bindPopoverButtons, bindToolbarScrolling } from "./popovers.ts";
import { bindLanguageMenu } from "./language-menu.ts";
import { bindStaticTexts } from "./static-texts.ts";
import { bindViewControls } from "./view-controls.ts";
import { bindSettingsMenu } from "./settings-menu.ts";
import { bindThemePanel } from "./theme-panel.ts";
import { bindShortcutsPanel } from "./shortcuts-panel.ts";
import { bindGlobalKeys } from "./keyboard.ts";
import { bindPageClicks } from "./clicks.ts";
import { bindPageWindowEvents } from "./window-events.ts";
import { setModalCancel } from "./modals.ts";
import { cancelProportionalFont } from "./view-controls.ts";
import { startPage } from "./startup.ts";

const app = document.getElementById("app") as HTMLElement;
app.innerHTML = pageTemplate;
setBehaviorSettings(loadBehaviorSettings(storageOf()));
document.documentElement.dataset.lspFeature = "true";
(document.getElementById("lsp-panel") as HTMLElement).hidden = true;
replaceIcons(app);
tabDropPlaceholder();

bindStaticTexts();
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

void startPage();
