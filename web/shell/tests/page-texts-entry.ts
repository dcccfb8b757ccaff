// The page's fixed texts with the lookup they share, built into one module for the tests.
export { applyInterfaceTexts } from "../apply-texts.ts";
export { bindStaticTexts } from "../static-texts.ts";
export { pageTemplate } from "../template.ts";
export { interfaceLanguages, setCurrentLanguage, text, textTables } from "../texts.ts";
export { appVersion } from "../version.ts";
