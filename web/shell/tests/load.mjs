// Loads a module of the page shell (built with what it imports) for node's test runner.
import { load } from "../../editor/testing/load.mjs";

export const loadShell = (relative) => load(`../shell/${relative}`);
