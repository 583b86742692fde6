// Servers at the edges of HTTP, for the HTTP client's tests labelled "peer", made of Node.js's own
// tls, http and http2 modules: what a TLS front, an HTTP/2 server and a proxy do that our own
// test servers never do.
//
//   node http-edges.mjs CERTIFICATE KEY
//
// Prints one line per server, the last "Listening on https://127.0.0.1:PORT" (the HTTP/2 server,
// which also speaks HTTP/1.1 to a client that asks for it):
//   TLS https://127.0.0.1:PORT        a raw TLS front that answers each request itself:
//       /cut          200 with no length: 500 bytes, then the TCP connection closed without
//                     TLS close_notify (a body cut short that a client must not take whole)
//       /clean        the same, ended with close_notify (the body is whole)
//   HTTP http://127.0.0.1:PORT        Node's http module (HTTP/1.1):
//       /huge-headers 200 whose header fields pass 300 KB
//       /field-N      200 with one field of N bytes; prints "ASKED HTTP /field-N" first
//       /hello        200 "hello"
//       /idn-redirect 302 to http://bücher.localhost:PORT/landing, the host in UTF-8 as some
//                     servers write it; /landing answers "landed"
//   PROXY http://127.0.0.1:PORT       a proxy that refuses every CONNECT with 403
//   GOAWAY https://127.0.0.1:PORT     Node's http2 module sending GOAWAY (no error, last stream
//                     0: every request is refused) as each connection starts, and keeping the
//                     connection open; prints "GOAWAY-SENT last stream N" for each (N is 1 when
//                     the request came first and is refused by RST_STREAM instead, see below)
//   GOAWAY-LATER https://127.0.0.1:PORT  Node's http2 module answering the first request of each
//                     connection ("first"), then refusing the next one with GOAWAY (last stream:
//                     the first) and keeping the connection open
//   Listening on https://127.0.0.1:PORT  Node's http2 module:
//       /huge-headers 200 whose header block passes 300 KB
//       /field-N      200 with one field of N bytes; prints "ASKED HTTP2 /field-N" first
//       /hello        200 "hello"

import * as fs from 'node:fs';
import * as http from 'node:http';
import * as http2 from 'node:http2';
import * as net from 'node:net';
import * as tls from 'node:tls';

const [certificatePath, keyPath] = process.argv.slice(2);
if (!certificatePath || !keyPath) {
  console.error('usage: node http-edges.mjs CERTIFICATE KEY');
  process.exit(2);
}
const credentials = { cert: fs.readFileSync(certificatePath), key: fs.readFileSync(keyPath) };
const context = tls.createSecureContext(credentials);

// Header fields of 8 KiB each, 40 of them: about 320 KiB in all, none too large alone.
const hugeHeaders = {};
for (let i = 0; i < 40; i += 1) hugeHeaders[`x-qx-filler-${i}`] = 'f'.repeat(8 * 1024);

// The one field of a /field-N answer, N bytes long; nothing for another path.
const fieldOf = (path) => {
  const match = /^\/field-(\d+)$/.exec(path);
  return match ? { 'x-qx-field': 'f'.repeat(Number(match[1])) } : undefined;
};

const listening = (server) => new Promise((resolve) => {
  server.listen(0, '127.0.0.1', () => resolve(server.address().port));
});

// The TLS front: each connection is a raw TCP socket wrapped by hand, so that the TCP connection
// can be closed under the TLS session.
const front = net.createServer((raw) => {
  const secure = new tls.TLSSocket(raw, { isServer: true, secureContext: context });
  let head = '';
  secure.on('data', (chunk) => {
    head += chunk.toString('latin1');
    if (!head.includes('\r\n\r\n')) return;
    const path = head.split(' ')[1] ?? '/';
    const body = 'q'.repeat(500);
    secure.write(`HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n${body}`,
      () => {
        if (path === '/clean') secure.end();
        else raw.end();  // FIN under the TLS session: no close_notify
      });
  });
  secure.on('error', () => {});
  raw.on('error', () => {});
});

let plainPort = 0;
const plain = http.createServer((req, res) => {
  const field = fieldOf(req.url);
  if (field) {
    console.log(`ASKED HTTP ${req.url}`);
    res.writeHead(200, { ...field, 'Content-Length': 5 });
    res.end('field');
  } else if (req.url === '/hello') {
    res.writeHead(200, { 'Content-Type': 'text/plain', 'Content-Length': 5 });
    res.end('hello');
  } else if (req.url === '/huge-headers') {
    res.writeHead(200, { ...hugeHeaders, 'Content-Length': 5 });
    res.end('hello');
  } else if (req.url === '/idn-redirect') {
    // Written as the bytes of UTF-8, as a server that does not encode its Location sends it.
    res.setHeader('Location', Buffer.from(`http://bücher.localhost:${plainPort}/landing`).toString('latin1'));
    res.writeHead(302, { 'Content-Length': 0 });
    res.end();
  } else if (req.url === '/landing') {
    res.writeHead(200, { 'Content-Type': 'text/plain', 'Content-Length': 6 });
    res.end('landed');
  } else {
    res.writeHead(404, { 'Content-Length': 0 });
    res.end();
  }
});

const proxy = http.createServer((req, res) => {
  res.writeHead(403, { 'Content-Length': 0 });
  res.end();
});
proxy.on('connect', (req, socket) => {
  socket.end('HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n');
});

const secure = http2.createSecureServer({
  ...credentials,
  allowHTTP1: true,
  maxSendHeaderBlockLength: 1 << 20,
  settings: { maxHeaderListSize: 1 << 20 },
});
// A stream the client resets or the server refuses must not end the process.
const quiet = (stream) => stream.on('error', () => {});

secure.on('stream', (stream, headers) => {
  quiet(stream);
  const path = headers[':path'];
  const field = fieldOf(path);
  if (field) {
    console.log(`ASKED HTTP2 ${path}`);
    stream.respond({ ':status': 200, ...field });
    stream.end('field');
  } else if (path === '/huge-headers') {
    stream.respond({ ':status': 200, ...hugeHeaders });
    stream.end('hello');
  } else if (path === '/hello') {
    stream.respond({ ':status': 200, 'content-type': 'text/plain' });
    stream.end('hello');
  } else {
    stream.respond({ ':status': 404 });
    stream.end();
  }
});
secure.on('sessionError', () => {});

// Node's http2 module cannot send a GOAWAY whose last stream is 0 once it has read a request:
// it replaces a last stream of 0 by the last one it processed (Http2Session::Goaway, with
// nghttp2_session_get_last_proc_stream_id), which is the request's stream when its HEADERS came
// with the end of the TLS handshake, as a client under load often sends them. That GOAWAY counts
// the stream as one the server will answer (RFC 9113 section 6.8), and a client rightly waits
// for it. So the GOAWAY goes out as the session starts, before later reads; and a stream that it
// counted all the same is refused by RST_STREAM REFUSED_STREAM (RFC 9113 section 8.7: not
// processed), never left unanswered. A stream after a GOAWAY of last stream 0 never gets here.
const goingAway = http2.createSecureServer(credentials);
goingAway.on('session', (session) => {
  session.goaway(http2.constants.NGHTTP2_NO_ERROR);
  console.log(`GOAWAY-SENT last stream ${session.state.lastProcStreamID}`);
});
goingAway.on('stream', (stream) => {
  quiet(stream);
  stream.close(http2.constants.NGHTTP2_REFUSED_STREAM);
});
goingAway.on('sessionError', () => {});

const goingAwayLater = http2.createSecureServer(credentials);
goingAwayLater.on('stream', (stream) => {
  quiet(stream);
  const session = stream.session;
  if (session.qxAnswered === undefined) {
    session.qxAnswered = stream.id;
    stream.respond({ ':status': 200, 'content-type': 'text/plain' });
    stream.end('first');
    return;
  }
  session.goaway(http2.constants.NGHTTP2_NO_ERROR, session.qxAnswered);
});
goingAwayLater.on('sessionError', () => {});

const frontPort = await listening(front);
plainPort = await listening(plain);
const proxyPort = await listening(proxy);
const goingAwayPort = await listening(goingAway);
const goingAwayLaterPort = await listening(goingAwayLater);
const securePort = await listening(secure);
console.log(`TLS https://127.0.0.1:${frontPort}`);
console.log(`HTTP http://127.0.0.1:${plainPort}`);
console.log(`PROXY http://127.0.0.1:${proxyPort}`);
console.log(`GOAWAY https://127.0.0.1:${goingAwayPort}`);
console.log(`GOAWAY-LATER https://127.0.0.1:${goingAwayLaterPort}`);
console.log(`Listening on https://127.0.0.1:${securePort}`);
process.on('SIGTERM', () => process.exit(0));
