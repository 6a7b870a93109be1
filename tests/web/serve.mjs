// Serves a folder on loopback with the headers the threaded page needs (cross-origin isolation),
// for `make web-serve` and for the browser test. Usage: node serve.mjs <folder> [port]
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".json": "application/json",
};

// The web HTTP client's check (HttpClientPage.cpp) asks these: /echo answers its request back,
// /big answers more than the check's limit, /slow answers after its time-out.
function answerCheck(req, res, isolated) {
  const route = req.url.split("?")[0];
  if (!["/echo", "/big", "/slow"].includes(route)) return false;
  const headers = { "Content-Type": "text/plain" };
  if (isolated) headers["Cross-Origin-Resource-Policy"] = "same-origin";
  if (route === "/big") {
    res.writeHead(200, headers).end("x".repeat(5000));
  } else if (route === "/slow") {
    const timer = setTimeout(() => res.writeHead(200, headers).end("late"), 3000);
    res.on("close", () => clearTimeout(timer));
  } else {
    const chunks = [];
    req.on("data", (c) => chunks.push(c));
    req.on("end", () => {
      const type = req.headers["content-type"] || "";
      res.writeHead(200, headers).end(Buffer.concat([Buffer.from(`${req.method} ${req.url}\n${type}\n`), ...chunks]));
    });
  }
  return true;
}

// Starts the server; resolves to it once it listens (port 0: any free port). isolated: false
// leaves out the isolation headers (the page must then say that it cannot start).
export function serve(folder, port = 0, { isolated = true } = {}) {
  const root = path.resolve(folder);
  const server = http.createServer((req, res) => {
    if (answerCheck(req, res, isolated)) return;
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    const file = path.join(root, path.normalize(name === "/" ? "/tessara.html" : name));
    // Nothing outside the served folder.
    if (!file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.readFile(file, (err, bytes) => {
      if (err) {
        res.writeHead(404).end();
        return;
      }
      const headers = { "Content-Type": TYPES[path.extname(file)] || "application/octet-stream", "Cache-Control": "no-store" };
      if (isolated) {
        headers["Cross-Origin-Opener-Policy"] = "same-origin";
        headers["Cross-Origin-Embedder-Policy"] = "require-corp";
      }
      res.writeHead(200, headers);
      res.end(bytes);
    });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve(server));
  });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const folder = process.argv[2] || ".";
  const server = await serve(folder, Number(process.argv[3] || 8000));
  console.log(`Serving ${folder} at http://127.0.0.1:${server.address().port}/tessara.html`);
}
