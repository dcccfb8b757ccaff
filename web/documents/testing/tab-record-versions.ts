/// The tab record's functions with the text versions they read, from one
/// build, for logic tests that give a record the versions the editor would.
export * from "../tab-record.ts";
export { renumber, versionOf } from "../../editor/text-version.ts";
