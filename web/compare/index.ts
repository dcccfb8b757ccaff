/// The compare view's part of the page: its buttons, scrolling and the
/// documents' hooks.
import "./compare.css";
import { addTextApplier } from "../shell/apply-texts.ts";
import { applyCompareTexts, bindCompareView } from "./compare-view.ts";

export function bindCompare(): void {
  bindCompareView();
  addTextApplier(6, applyCompareTexts);
}
