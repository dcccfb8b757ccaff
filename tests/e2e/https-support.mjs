// The loopback HTTPS server of tests/support and its test authority, for the
// end-to-end tests that reach the maker's services.
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after } from "node:test";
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
export async function startServer(folder, { onStart } = {}) {
  const script = path.resolve(path.dirname(new URL(import.meta.url).pathname), "..", "support", "https-server.mjs");
  const child = spawn(process.execPath, [script, folder], { stdio: ["ignore", "ignore", "inherit"] });
  after(() => child.kill("SIGTERM"));
  onStart?.(child);
  const port = await waitFor(() => {
    try {
      return fs.readFileSync(path.join(folder, "port.txt"), "utf8");
    } catch {
      return null;
    }
  }, { what: "the test server's port" });
  return Number(port);
}

/// A server folder with its own authority: `routes(json)` rewrites its routes,
/// `requests()` lists the paths asked for, `exchanges()` the whole requests,
/// `stop()` ends it.
export async function serviceServer(root, routes = {}) {
  const folder = path.join(root, "server");
  fs.mkdirSync(folder, { recursive: true });
  const caFile = makeCertificates(folder);
  const write = (table) => {
    fs.writeFileSync(path.join(folder, "routes.json.part"), JSON.stringify(table));
    fs.renameSync(path.join(folder, "routes.json.part"), path.join(folder, "routes.json"));
  };
  write(routes);
  let child = null;
  const port = await startServer(folder, { onStart: (started) => (child = started) });
  const log = path.join(folder, "requests.log");
  return {
    caFile,
    host: `127.0.0.1:${port}`,
    routes: write,
    requests: () => (fs.existsSync(log) ? fs.readFileSync(log, "utf8").split("\n").filter(Boolean) : []),
    /// The requests with their headers and bodies (decoded as UTF-8).
    exchanges: () => {
      const file = path.join(folder, "exchanges.jsonl");
      if (!fs.existsSync(file)) return [];
      return fs.readFileSync(file, "utf8").split("\n").filter(Boolean).map((line) => {
        const exchange = JSON.parse(line);
        return { ...exchange, body: Buffer.from(exchange.body, "base64").toString("utf8") };
      });
    },
    stop: () => child.kill("SIGTERM"),
  };
}

/// An opener that appends its arguments, one a line, to a log file.
export function recordingOpener(root) {
  const log = path.join(root, "opener.log");
  const script = path.join(root, "opener.sh");
  fs.writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$@" >> '${log}'\n`, { mode: 0o755 });
  return { script, opened: () => (fs.existsSync(log) ? fs.readFileSync(log, "utf8").split("\n").filter(Boolean) : []) };
}
