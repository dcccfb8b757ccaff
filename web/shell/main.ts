// Provisional page until the page shell lands: shows the product name.
import { windowLabel } from "../host/host.ts";

const app = document.getElementById("app");
if (app) app.textContent = `Pavix (${windowLabel()})`;
