/// The application's version, as the page shows it and sends it: the
/// project's version.txt, read when the front end is built.
import versionFile from "../../version.txt";

export const appVersion = versionFile.trim();
