// An origin server for the HTTP client's tests labelled "peer": Node.js's own http module, which
// parses requests as a standard server does (it answers 417 to an Expect it does not know, 400 to
// a malformed request), with a handful of routes to read back what the client sent.
//
//   node http-origin.mjs
//
// Prints "Listening on http://127.0.0.1:PORT" once it serves. Routes:
//   ANY /echo...            200 JSON: method, url, the header lines as sent, the body's length,
//                           SHA-256 and (up to 64 KiB) text
//   GET /bytes/N            N bytes with a Content-Length; /stream/N the same, chunked
//   GET /redirect/N         302 to /redirect/N-1, and /redirect/0 to /echo
//   GET /cookies/set?a=b    sets the cookie a=b; GET /cookies answers the Cookie header
//   GET /cached             cacheable for 600 s with an ETag; a matching If-None-Match is a 304
//   ANY /protected...       echoes with "Authorization: Bearer fresh", else 401 invalid_token
//   GET /qx-control/hits    how often each path was asked for, as JSON

import { createHash } from 'node:crypto';
import * as http from 'node:http';

const hits = {};
const pattern = Buffer.from('qx-peer-bytes-');

function bytes(count) {
  const buffer = Buffer.alloc(count);
  for (let i = 0; i < count; i += 1) buffer[i] = pattern[i % pattern.length];
  return buffer;
}

function json(res, status, value, headers = {}) {
  const body = JSON.stringify(value);
  res.writeHead(status, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body), ...headers });
  res.end(body);
}

function echo(req, res, body) {
  const headers = [];
  for (let i = 0; i < req.rawHeaders.length; i += 2) headers.push([req.rawHeaders[i], req.rawHeaders[i + 1]]);
  json(res, 200, {
    method: req.method,
    url: req.url,
    headers,
    bodyLength: body.length,
    bodySHA256: createHash('sha256').update(body).digest('hex'),
    body: body.length <= 65536 ? body.toString('latin1') : null,
  });
}

function route(req, res, body) {
  const url = new URL(req.url, 'http://127.0.0.1');
  const { pathname } = url;
  hits[pathname] = (hits[pathname] ?? 0) + 1;
  let match;
  if (pathname.startsWith('/echo')) return echo(req, res, body);
  if ((match = pathname.match(/^\/bytes\/(\d+)$/))) {
    const payload = bytes(Number(match[1]));
    res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': payload.length });
    return res.end(payload);
  }
  if ((match = pathname.match(/^\/stream\/(\d+)$/))) {
    const payload = bytes(Number(match[1]));
    res.writeHead(200, { 'Content-Type': 'application/octet-stream' });
    for (let offset = 0; offset < payload.length; offset += 16384) res.write(payload.subarray(offset, offset + 16384));
    return res.end();
  }
  if ((match = pathname.match(/^\/redirect\/(\d+)$/))) {
    const left = Number(match[1]);
    res.writeHead(302, { Location: left > 0 ? `/redirect/${left - 1}` : '/echo/redirected', 'Content-Length': 0 });
    return res.end();
  }
  if (pathname === '/cookies/set') {
    const cookies = [...url.searchParams].map(([name, value]) => `${name}=${value}; Path=/; HttpOnly`);
    res.writeHead(200, { 'Set-Cookie': cookies, 'Content-Type': 'text/plain', 'Content-Length': 3 });
    return res.end('ok\n');
  }
  if (pathname === '/cookies') return json(res, 200, { cookie: req.headers.cookie ?? null });
  if (pathname === '/cached') {
    const tag = '"qx-cached-1"';
    if (req.headers['if-none-match'] === tag) {
      res.writeHead(304, { ETag: tag, 'Cache-Control': 'max-age=600' });
      return res.end();
    }
    return json(res, 200, { cached: 'qx' }, { ETag: tag, 'Cache-Control': 'max-age=600' });
  }
  if (pathname.startsWith('/protected')) {
    if (req.headers.authorization === 'Bearer fresh') return echo(req, res, body);
    res.writeHead(401, { 'WWW-Authenticate': 'Bearer error="invalid_token"', 'Content-Length': 0 });
    return res.end();
  }
  if (pathname === '/qx-control/hits') return json(res, 200, hits);
  res.writeHead(404, { 'Content-Length': 0 });
  return res.end();
}

const server = http.createServer((req, res) => {
  const chunks = [];
  req.on('data', (chunk) => chunks.push(chunk));
  req.on('end', () => route(req, res, Buffer.concat(chunks)));
});
server.listen(0, '127.0.0.1', () => {
  console.log(`Listening on http://127.0.0.1:${server.address().port}`);
});
process.on('SIGTERM', () => process.exit(0));
