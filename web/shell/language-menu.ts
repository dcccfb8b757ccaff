/// The language button and menu of the top bar.

import { applyInterfaceTexts, addTextApplier } from "./apply-texts.ts";
import { byId } from "./elements.ts";
import { storageOf } from "./page-state.ts";
import { hideTooltip } from "./tooltips.ts";
import { currentLanguage, interfaceLanguages, isLanguageCode, languageInfo, languageStorageKey, setCurrentLanguage } from "./texts.ts";
import { writeItem } from "./storage.ts";

/// Rebuilds the menu's entries, marking the current language.
export function buildLanguageMenu(): void {
  const menu = byId("language-menu");
  menu.replaceChildren();
  for (const language of interfaceLanguages) {
    const entry = document.createElement("button");
    entry.type = "button";
    entry.setAttribute("role", "menuitemradio");
    entry.dataset.language = language.code;
    entry.dataset.active = String(language.code === currentLanguage());
    entry.setAttribute("aria-checked", entry.dataset.active);
    const code = document.createElement("span");
    code.className = "language-menu-code";
    code.textContent = language.shortLabel;
    const label = document.createElement("span");
    label.className = "language-menu-label";
    label.textContent = language.label;
    entry.append(code, label);
    menu.appendChild(entry);
  }
}

function applyLanguageButton(): void {
  const info = languageInfo(currentLanguage());
  byId("language-label").textContent = info.shortLabel;
  byId("language-button").setAttribute("aria-label", `Language: ${info.label}`);
  buildLanguageMenu();
}

export function isLanguageMenuOpen(): boolean {
  return !byId("language-menu").hidden;
}

export function closeLanguageMenu(): void {
  byId("language-menu").hidden = true;
  byId("language-button").dataset.active = "false";
}

function openLanguageMenu(): void {
  hideTooltip();
  byId("language-menu").hidden = false;
  byId("language-button").dataset.active = "true";
}

/// Switches the page to another language at once and stores the choice.
export function chooseLanguage(code: string): void {
  if (!isLanguageCode(code)) return;
  setCurrentLanguage(code);
  applyInterfaceTexts();
  writeItem(languageStorageKey, code, storageOf());
  closeLanguageMenu();
}

export function bindLanguageMenu(): void {
  addTextApplier(2, applyLanguageButton);
  byId("language-button").addEventListener("click", (event) => {
    event.stopPropagation();
    if (isLanguageMenuOpen()) closeLanguageMenu();
    else openLanguageMenu();
  });
  byId("language-menu").addEventListener("click", (event) => {
    const entry = (event.target as Element).closest<HTMLElement>("button[data-language]");
    if (entry?.dataset.language) chooseLanguage(entry.dataset.language);
  });
}
