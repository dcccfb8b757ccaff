/// The first step of the page's script: the template inserted, the settings
/// read at load, the root's feature flag, the language-tools popover hidden and
/// the icons made. Imported first, so every later module finds the elements.
import "./styles.css";
import { pageTemplate } from "./template.ts";
import { replaceIcons } from "./icons.ts";
import { tabDropPlaceholder } from "./elements.ts";
import { loadBehaviorSettings, setBehaviorSettings } from "./settings.ts";
import { storageOf } from "./page-state.ts";

const app = document.getElementById("app") as HTMLElement;
app.innerHTML = pageTemplate;
setBehaviorSettings(loadBehaviorSettings(storageOf()));
document.documentElement.dataset.lspFeature = "true";
(document.getElementById("lsp-panel") as HTMLElement).hidden = true;
replaceIcons(app);
tabDropPlaceholder();
