// The loopback HTTPS server of tests/support and a test authority for it.
import fs from "node:fs";
import path from "node:path";
import { after } from "node:test";
import { execFileSync, spawn } from "node:child_process";
import { waitFor } from "./harness.mjs";

/// A certificate authority and a server certificate for 127.0.0.1, made by the openssl CLI.
export function makeCertificates(folder) {
  const file = (name) => path.join(folder, name);
  fs.writeFileSync(file("ext.cnf"), "basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1\n");
  const ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"];
  const run = (...args) => execFileSync("openssl", args, { stdio: "ignore" });
  run("req", "-x509", ...ec, "-keyout", file("ca-key.pem"), "-out", file("ca.pem"), "-days", "2", "-subj", "/CN=Pavix Test CA",
    "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign");
  run("req", ...ec, "-keyout", file("key.pem"), "-out", file("request.csr"), "-subj", "/CN=127.0.0.1");
  run("x509", "-req", "-in", file("request.csr"), "-CA", file("ca.pem"), "-CAkey", file("ca-key.pem"), "-CAcreateserial",
    "-out", file("cert.pem"), "-days", "2", "-extfile", file("ext.cnf"));
  return file("ca.pem");
}

/// The loopback HTTPS server of tests/support on `folder` (its routes.json); resolves to its port.
export async function startServer(folder) {
  const script = path.resolve(path.dirname(new URL(import.meta.url).pathname), "..", "support", "https-server.mjs");
  const child = spawn(process.execPath, [script, folder], { stdio: ["ignore", "ignore", "inherit"] });
  after(() => child.kill("SIGTERM"));
  const port = await waitFor(() => {
    try {
      return fs.readFileSync(path.join(folder, "port.txt"), "utf8");
    } catch {
      return null;
    }
  }, { what: "the test server's port" });
  return Number(port);
}
