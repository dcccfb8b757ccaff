// A loopback HTTPS server for tests: node https-server.mjs FOLDER.
// FOLDER holds key.pem and cert.pem (the certificate to serve) and
// routes.json, read again on every request, so a test may change it:
//   { "/path": { "status": 200, "repeat": BYTES (zeros), or "file":
//                "/abs/body", or "body": "text"; "headerDelayMs": N,
//                "bodyDelayMs": N, "releaseFile": "/abs/path" (the answer
//                waits until that file exists), "contentLength": false,
//                "headers": { "Location": "/elsewhere" } (null drops a
//                header), "echoHeaders": true (the body is the request's
//                headers as JSON) } }
// Unknown paths get 404. Each request's path is appended to requests.log
// before it is answered, and the whole request (method, path, headers as
// sent, body in base64) as one JSON line to exchanges.jsonl; the port is
// written to port.txt once listening.
import fs from 'node:fs';
import https from 'node:https';
import path from 'node:path';

const folder = process.argv[2];
const read = (name) => fs.readFileSync(path.join(folder, name));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function routeFor(url) {
  const routes = JSON.parse(read('routes.json').toString('utf8'));
  return routes[url] ?? null;
}

function bodyOf(route, request) {
  if (route.echoHeaders) return Buffer.from(JSON.stringify(request.headers), 'utf8');
  if (route.repeat !== undefined) return null;
  if (route.file !== undefined) return fs.readFileSync(route.file);
  return Buffer.from(route.body ?? '', 'utf8');
}

async function readBody(request) {
  const chunks = [];
  for await (const chunk of request) chunks.push(chunk);
  return Buffer.concat(chunks);
}

async function answer(request, response) {
  const received = await readBody(request);
  const exchange = { method: request.method, url: request.url, headers: request.rawHeaders, body: received.toString('base64') };
  fs.appendFileSync(path.join(folder, 'exchanges.jsonl'), `${JSON.stringify(exchange)}\n`);
  // The route is read before the request is logged, so a test that changes
  // the routes once it sees a request changes them for the next one only.
  const route = routeFor(request.url);
  fs.appendFileSync(path.join(folder, 'requests.log'), `${request.url}\n`);
  if (route === null) {
    response.writeHead(404, { 'Content-Type': 'text/plain' });
    response.end('no such route');
    return;
  }
  while (route.releaseFile && !fs.existsSync(route.releaseFile)) await sleep(20);
  await sleep(route.headerDelayMs ?? 0);
  const body = bodyOf(route, request);
  const length = body === null ? route.repeat : body.length;
  const headers = { 'Content-Type': 'application/octet-stream' };
  if (route.contentLength !== false) headers['Content-Length'] = String(length);
  for (const [name, value] of Object.entries(route.headers ?? {})) {
    if (value === null) delete headers[name];
    else headers[name] = value;
  }
  response.writeHead(route.status ?? 200, headers);
  response.flushHeaders();
  await sleep(route.bodyDelayMs ?? 0);
  if (body !== null) {
    response.end(body);
    return;
  }
  // A large body of zeros, written as the client reads it.
  const chunk = Buffer.alloc(64 * 1024);
  let left = route.repeat;
  while (left > 0 && !response.destroyed) {
    const piece = left >= chunk.length ? chunk : chunk.subarray(0, left);
    left -= piece.length;
    if (!response.write(piece)) await new Promise((resolve) => response.once('drain', resolve));
  }
  response.end();
}

const server = https.createServer({ key: read('key.pem'), cert: read('cert.pem') }, (request, response) => {
  answer(request, response).catch((error) => {
    process.stderr.write(`${error.stack}\n`);
    response.destroy();
  });
});
server.on('clientError', (_error, socket) => socket.destroy());
server.listen(0, '127.0.0.1', () => {
  const file = path.join(folder, 'port.txt');
  fs.writeFileSync(`${file}.part`, String(server.address().port));
  fs.renameSync(`${file}.part`, file);
});
process.on('SIGTERM', () => process.exit(0));
