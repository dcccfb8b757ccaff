/// The page's editing features: each puts its functions into this object
/// when its module loads (the editor of the page is built with it).
import { defaultEditorFeatures, type EditorFeatures } from "./features.ts";

export const editorHooks: EditorFeatures = defaultEditorFeatures();
