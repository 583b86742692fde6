// A certified OpenID Connect provider (the npm package oidc-provider) on loopback, for the tests
// labelled "peer": its own login and consent pages, PKCE, refresh tokens rotated with reuse
// detection, revocation, user info and its published keys, as the package does them.
//
//   node oidc-provider.mjs MODULES_DIR CLIENT_ID REDIRECT_URI
//
// Prints "Listening on http://127.0.0.1:PORT" once it serves. Around the provider, a few test
// switches under /qx-control/ (never part of the provider's own routes):
//   GET  /qx-control/events           what happened, one event a line, in order (requests,
//                                     grants, errors, revocations by the kind of token)
//   POST /qx-control/token-fault      body "GRANT KIND": token requests of grant type GRANT
//                                     ("authorization_code", "refresh_token") answer KIND
//                                     ("500", "malformed", "tampered-id-token"); "none" clears
//   POST /qx-control/expire           every access token issued so far is gone
//   GET  /qx-control/refresh-tokens   the refresh tokens issued, one a line, oldest first

import * as http from 'node:http';
import * as path from 'node:path';
import { pathToFileURL } from 'node:url';

const [modulesDir, clientId, redirectUri] = process.argv.slice(2);
if (!modulesDir || !clientId || !redirectUri) {
  console.error('usage: node oidc-provider.mjs MODULES_DIR CLIENT_ID REDIRECT_URI');
  process.exit(2);
}
const { default: Provider } = await import(
  pathToFileURL(path.join(modulesDir, 'oidc-provider', 'lib', 'index.js')).href);

const events = [];
const record = (event) => { events.push(event); };

// The provider's storage, in memory, with what the switches read.
const stores = new Map();
const refreshTokens = [];
class MemoryAdapter {
  constructor(model) {
    this.model = model;
    if (!stores.has(model)) stores.set(model, new Map());
    this.store = stores.get(model);
  }
  async upsert(id, payload) {
    if (this.model === 'RefreshToken' && !this.store.has(id)) refreshTokens.push(id);
    this.store.set(id, { ...payload });
  }
  async find(id) { return this.store.get(id); }
  async findByUserCode(userCode) {
    return [...this.store.values()].find((payload) => payload.userCode === userCode);
  }
  async findByUid(uid) { return [...this.store.values()].find((payload) => payload.uid === uid); }
  async consume(id) {
    const payload = this.store.get(id);
    if (payload) payload.consumed = Math.floor(Date.now() / 1000);
  }
  async destroy(id) { this.store.delete(id); }
  async revokeByGrantId(grantId) {
    for (const [id, payload] of this.store) if (payload.grantId === grantId) this.store.delete(id);
  }
}

let issuer = '';
let provider;
let tokenFault = null;  // { grant, kind }

const configuration = {
  adapter: MemoryAdapter,
  clients: [{
    client_id: clientId,
    application_type: 'native',
    token_endpoint_auth_method: 'none',
    redirect_uris: [redirectUri],
    grant_types: ['authorization_code', 'refresh_token'],
    response_types: ['code'],
  }],
  pkce: { methods: ['S256'], required: () => true },
  features: { devInteractions: { enabled: true }, revocation: { enabled: true } },
  issueRefreshToken: async () => true,
  rotateRefreshToken: true,
  scopes: ['openid', 'profile', 'offline_access'],
  claims: { openid: ['sub'], profile: ['name'] },
  cookies: { keys: ['qx-peer-cookie-key'] },
  async findAccount(ctx, id) {
    return { accountId: id, claims: async () => ({ sub: id, name: `Qx ${id}` }) };
  },
};

// The payload of a compact JWS with one claim changed, its signature left as it was.
function tampered(idToken) {
  const [header, payload, signature] = idToken.split('.');
  const claims = JSON.parse(Buffer.from(payload, 'base64url').toString());
  claims.name = 'Qx Intruder';
  return [header, Buffer.from(JSON.stringify(claims)).toString('base64url'), signature].join('.');
}

async function readBody(req) {
  const chunks = [];
  for await (const chunk of req) chunks.push(chunk);
  return Buffer.concat(chunks).toString();
}

async function control(ctx) {
  if (ctx.method === 'GET' && ctx.path === '/qx-control/events') {
    ctx.body = events.map((event) => `${event}\n`).join('');
  } else if (ctx.method === 'GET' && ctx.path === '/qx-control/refresh-tokens') {
    ctx.body = refreshTokens.map((token) => `${token}\n`).join('');
  } else if (ctx.method === 'POST' && ctx.path === '/qx-control/expire') {
    stores.get('AccessToken')?.clear();
    ctx.body = 'The access tokens have expired.\n';
  } else if (ctx.method === 'POST' && ctx.path === '/qx-control/token-fault') {
    const [grant, kind] = (await readBody(ctx.req)).trim().split(/\s+/);
    tokenFault = grant === 'none' ? null : { grant, kind };
    ctx.body = 'ok\n';
  } else {
    ctx.status = 404;
  }
}

function start() {
  provider = new Provider(issuer, configuration);
  provider.proxy = false;
  provider.use(async (ctx, next) => {
    if (ctx.path.startsWith('/qx-control/')) return control(ctx);
    record(`${ctx.method} ${ctx.path}`);
    if (ctx.method === 'POST' && ctx.path === '/token/revocation') {
      // The provider announces no revocation: which kind of token went, from its storage.
      const body = await readBody(ctx.req);
      ctx.req.body = body;
      const token = new URLSearchParams(body).get('token');
      const kind = ['AccessToken', 'RefreshToken'].find((model) => stores.get(model)?.has(token));
      await next();
      if (kind && ctx.status === 200 && !stores.get(kind).has(token)) record(`revoked:${kind}`);
      return undefined;
    }
    if (ctx.method !== 'POST' || ctx.path !== '/token' || !tokenFault) return next();
    // The body is read here to learn the grant; the provider reads it from req.body then.
    const body = await readBody(ctx.req);
    ctx.req.body = body;
    const grant = new URLSearchParams(body).get('grant_type');
    if (grant !== tokenFault.grant) return next();
    record(`fault:${grant}:${tokenFault.kind}`);
    if (tokenFault.kind === '500') {
      ctx.status = 500;
      ctx.type = 'text/html';
      ctx.body = '<html><body>Internal Server Error</body></html>';
      return undefined;
    }
    if (tokenFault.kind === 'malformed') {
      ctx.status = 200;
      ctx.type = 'application/json';
      ctx.body = '{"access_token": "qx-broken", "token_type": ';
      return undefined;
    }
    await next();
    if (ctx.status === 200 && ctx.body && ctx.body.id_token) ctx.body.id_token = tampered(ctx.body.id_token);
    return undefined;
  });
  provider.on('grant.success', (ctx) => record(`token:${ctx.oidc.params.grant_type}`));
  provider.on('grant.error', (ctx, error) =>
    record(`token-error:${ctx.oidc.params?.grant_type}:${error.error}:${error.error_description}`));
  provider.on('grant.revoked', (ctx, grantId) => record(`grant-revoked:${grantId ? 'yes' : 'no'}`));
  provider.on('authorization.success', () => record('authorized'));
  provider.on('authorization.error', (ctx, error) => record(`authorization-error:${error.error}`));
  provider.on('interaction.ended', (ctx) => record(`interaction-ended:${ctx.oidc.entities.Interaction?.prompt?.name ?? ''}`));
  return provider;
}

// The issuer names the port: listen first, then make the provider for it.
let handler;
const server = http.createServer((req, res) => handler(req, res));
server.listen(0, '127.0.0.1', () => {
  issuer = `http://127.0.0.1:${server.address().port}`;
  handler = start().callback();
  console.log(`Listening on ${issuer}`);
});
process.on('SIGTERM', () => process.exit(0));
