/// The application's version, as the page shows it and sends it.
export const appVersion = "1.3.1";
