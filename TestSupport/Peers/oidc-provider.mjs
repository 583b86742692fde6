// A certified OpenID Connect provider (the npm package oidc-provider) on loopback, for the tests
// labelled "peer": its own login and consent pages, PKCE, refresh tokens rotated with reuse
// detection, revocation, user info and its published keys, as the package does them.
//
//   node oidc-provider.mjs MODULES_DIR CLIENT_ID REDIRECT_URI
//
// Prints "Listening on http://127.0.0.1:PORT" once it serves. The provider is set up as strict
// providers are: its ID tokens are signed PS256, it names an end_session_endpoint (RP-Initiated
// Logout, which ends the provider's session and the client's grant without asking the person:
// its page submits itself), and a small front of ours before its endpoints asks what the package
// has no switch for: every authorization request must carry a nonce (else the redirect answers
// invalid_request "nonce required", as providers that require one do).
//
// Test switches under /qx-control/ (never part of the provider's own routes):
//   GET  /qx-control/events           what happened, one event a line, in order (requests,
//                                     grants, errors, revocations by the kind of token, the
//                                     login form's fields as they were sent): "revoked:KIND"
//                                     when a revocation took a live token of KIND,
//                                     "revocation:KIND" when one named a token issued as KIND
//                                     and was answered 200, whether or not a sign-out at the
//                                     provider had already ended its grant
//   POST /qx-control/token-fault      body "GRANT KIND": token requests of grant type GRANT
//                                     ("authorization_code", "refresh_token") answer KIND
//                                     ("500", "malformed", "tampered-id-token", "400" with no
//                                     body, "invalid_request" and "unauthorized_client" as
//                                     400s with that OAuth error); "none" clears
//   POST /qx-control/authorization-fault  body "iss": the next authorization response names
//                                     another issuer (a mix-up); "state": it carries another
//                                     state; "error-page": the provider shows an error page
//                                     instead of it (after the person signed in); "none" clears
//   POST /qx-control/refresh-id-token body "omit": refresh answers carry no id_token (as OpenID
//                                     Connect allows); "keep" gives them one again
//   POST /qx-control/logout-page      body "confirm": the sign-out page is the package's own,
//                                     which asks the person to confirm; "confirm-slow": that
//                                     page with its stylesheet import answered only after 12 s
//                                     (GET /qx-assets/slow.css: a page whose assets come slowly,
//                                     as on a poor network); "auto" submits itself;
//                                     "error": the end-session request answers a 400 error page
//                                     (as a provider that misses a parameter does); "error-menu":
//                                     that error page as a 200 with a navigation bar whose menu
//                                     button is the page's only button; "notice": a 200 page
//                                     that only says something, with no form or button
//   POST /qx-control/revocation       body "authenticated": revocation refuses clients that do
//                                     not authenticate (401 invalid_client), as providers that
//                                     revoke only for confidential clients do; "none": the
//                                     provider has no revocation (404, and its discovery
//                                     document names none); "public" allows
//   POST /qx-control/consent-page     body "unfocused": the consent page comes without the
//                                     package's autofocus on "Continue" (as providers' consent
//                                     and grant pages mostly do), "focused" puts it back
//   POST /qx-control/expire           every access token issued so far is gone
//   GET  /qx-control/refresh-tokens   the refresh tokens issued, one a line, oldest first
//
// The package's pages import a web font from the internet. The tests' machines may have no
// internet, and there a lookup of the font's host takes seconds when the machine is loaded: the
// pages come without that import (the rest of each page is the package's own).

import * as crypto from 'node:crypto';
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
// The package's own pages, for the switches that put them back.
const { defaults: packageDefaults } = await import(
  pathToFileURL(path.join(modulesDir, 'oidc-provider', 'lib', 'helpers', 'defaults.js')).href);

const events = [];
const record = (event) => { events.push(event); };

// The provider's storage, in memory, with what the switches read.
const stores = new Map();
const refreshTokens = [];
// The kind of every token issued, also once its grant is gone.
const issuedKinds = new Map();
class MemoryAdapter {
  constructor(model) {
    this.model = model;
    if (!stores.has(model)) stores.set(model, new Map());
    this.store = stores.get(model);
  }
  async upsert(id, payload) {
    if (this.model === 'RefreshToken' && !this.store.has(id)) refreshTokens.push(id);
    if (this.model === 'AccessToken' || this.model === 'RefreshToken') issuedKinds.set(id, this.model);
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
let authorizationFault = null;  // 'iss'
let revocationNeedsClientAuthentication = false;
let withoutRevocation = false;
let refreshWithoutIDToken = false;
let confirmingLogoutPage = false;
let slowLogoutStylesheet = false;
let logoutAnswer = null;  // 'error', 'error-menu', 'notice'
let unfocusedConsent = false;

// The provider's signing key, made for this run: RSA, used for RSASSA-PSS.
const { privateKey } = crypto.generateKeyPairSync('rsa', { modulusLength: 2048 });
const signingKey = { ...privateKey.export({ format: 'jwk' }), kid: 'qx-peer-ps256', use: 'sig', alg: 'PS256' };

const configuration = {
  adapter: MemoryAdapter,
  jwks: { keys: [signingKey] },
  clients: [{
    client_id: clientId,
    application_type: 'native',
    token_endpoint_auth_method: 'none',
    redirect_uris: [redirectUri],
    post_logout_redirect_uris: [redirectUri],
    grant_types: ['authorization_code', 'refresh_token'],
    response_types: ['code'],
    id_token_signed_response_alg: 'PS256',
  }],
  pkce: { methods: ['S256'], required: () => true },
  features: {
    devInteractions: { enabled: true },
    revocation: { enabled: true },
    rpInitiatedLogout: {
      enabled: true,
      // A provider that ends its session when the client asks, without a question to the person.
      async logoutSource(ctx, form) {
        if (confirmingLogoutPage) {
          record('logout-page:confirm');
          await packageDefaults.features.rpInitiatedLogout.logoutSource(ctx, form);
          if (slowLogoutStylesheet) {
            ctx.body = ctx.body.replace(fontImport, `@import url(${issuer}/qx-assets/slow.css);`);
          }
          return undefined;
        }
        const submitted = form.replace('</form>',
          '<input type="hidden" name="logout" value="yes"/></form>');
        ctx.body = `<!DOCTYPE html><html><head><meta charset="utf-8"><title>Signing out</title>
          </head><body>${submitted}<script>document.forms[0].submit()</script></body></html>`;
      },
    },
  },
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

const fontImport = /@import url\(https:\/\/fonts\.googleapis\.com\/[^)]*\);/g;
const sleep = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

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
  } else if (ctx.method === 'POST' && ctx.path === '/qx-control/authorization-fault') {
    const kind = (await readBody(ctx.req)).trim();
    authorizationFault = kind === 'none' ? null : kind;
    ctx.body = 'ok\n';
  } else if (ctx.method === 'POST' && ctx.path === '/qx-control/revocation') {
    const kind = (await readBody(ctx.req)).trim();
    revocationNeedsClientAuthentication = kind === 'authenticated';
    withoutRevocation = kind === 'none';
    ctx.body = 'ok\n';
  } else if (ctx.method === 'POST' && ctx.path === '/qx-control/consent-page') {
    unfocusedConsent = (await readBody(ctx.req)).trim() === 'unfocused';
    ctx.body = 'ok\n';
  } else if (ctx.method === 'POST' && ctx.path === '/qx-control/refresh-id-token') {
    refreshWithoutIDToken = (await readBody(ctx.req)).trim() === 'omit';
    ctx.body = 'ok\n';
  } else if (ctx.method === 'POST' && ctx.path === '/qx-control/logout-page') {
    const kind = (await readBody(ctx.req)).trim();
    confirmingLogoutPage = kind === 'confirm' || kind === 'confirm-slow';
    slowLogoutStylesheet = kind === 'confirm-slow';
    logoutAnswer = ['error', 'error-menu', 'notice'].includes(kind) ? kind : null;
    ctx.body = 'ok\n';
  } else {
    ctx.status = 404;
  }
}

function start() {
  provider = new Provider(issuer, configuration);
  provider.proxy = false;
  provider.use(async (ctx, next) => {
    if (ctx.method === 'GET' && ctx.path === '/qx-assets/slow.css') {
      record('slow-stylesheet');
      await sleep(12000);
      ctx.type = 'text/css';
      ctx.body = 'body { color: #222; }\n';
      return;
    }
    await next();
    if (typeof ctx.body === 'string') ctx.body = ctx.body.replace(fontImport, '');
  });
  provider.use(async (ctx, next) => {
    if (ctx.path.startsWith('/qx-control/')) return control(ctx);
    record(`${ctx.method} ${ctx.path}`);
    if (ctx.method === 'GET' && ctx.path === '/auth') {
      const { nonce, state, redirect_uri: redirect } = ctx.query;
      if (!nonce && redirect === redirectUri) {
        record('refused:no-nonce');
        const answer = new URL(redirect);
        answer.searchParams.set('error', 'invalid_request');
        answer.searchParams.set('error_description', 'nonce required');
        if (state) answer.searchParams.set('state', state);
        answer.searchParams.set('iss', issuer);
        ctx.status = 303;
        ctx.redirect(answer.href);
        return undefined;
      }
      return next();
    }
    if (ctx.method === 'GET' && ctx.path.startsWith('/auth/') && authorizationFault) {
      await next();
      const location = ctx.response.get('Location');
      if (ctx.status >= 300 && ctx.status < 400 && location.startsWith(redirectUri)) {
        const kind = authorizationFault;
        authorizationFault = null;
        record(`fault:authorization:${kind}`);
        if (kind === 'error-page') {
          ctx.status = 400;
          ctx.type = 'text/html';
          ctx.body = '<!DOCTYPE html><html><head><title>Sign-in failed</title></head>' +
            '<body><h1>Sign-in failed</h1><p>The request cannot be completed.</p></body></html>';
          return undefined;
        }
        const answer = new URL(location);
        if (kind === 'iss') answer.searchParams.set('iss', 'https://qx-intruder.example');
        if (kind === 'state') answer.searchParams.set('state', 'qx-another-state');
        ctx.redirect(answer.href);
        ctx.status = 303;
      }
      return undefined;
    }
    if (ctx.method === 'POST' && /^\/interaction\/[^/]+$/.test(ctx.path)) {
      // What the person typed into the login form's fields, each as it came.
      const body = await readBody(ctx.req);
      ctx.req.body = body;
      const form = new URLSearchParams(body);
      if (form.get('prompt') === 'login') {
        record(`login-form:${form.get('login')}:${form.get('password')}`);
      }
      return next();
    }
    if (ctx.method === 'GET' && ctx.path.startsWith('/interaction/') && unfocusedConsent) {
      await next();
      if (typeof ctx.body === 'string' && ctx.body.includes('value="consent"')) {
        ctx.body = ctx.body.replaceAll(' autofocus', '');
        record('consent-page:unfocused');
      }
      return undefined;
    }
    if (ctx.path === '/session/end') {
      const params = ctx.method === 'POST' ? new URLSearchParams(await readBody(ctx.req)) :
        new URLSearchParams(ctx.querystring);
      if (ctx.method === 'POST') ctx.req.body = params.toString();
      record(`end-session-request:hint=${params.get('id_token_hint') ? 'yes' : 'no'}`);
      if (logoutAnswer) {
        record(`logout-page:${logoutAnswer}`);
        ctx.status = logoutAnswer === 'error' ? 400 : 200;
        ctx.type = 'text/html';
        const menu = logoutAnswer === 'error-menu'
          ? '<nav><a href="/">Provider</a> <button class="menu" aria-label="Menu">&#9776;</button>' +
            '</nav>'
          : '';
        ctx.body = logoutAnswer === 'notice'
          ? '<!DOCTYPE html><html><head><title>Signed out</title></head><body>' +
            '<p>Your session has ended. <a href="/">Home</a></p></body></html>'
          : `<!DOCTYPE html><html><head><title>Error</title></head><body>${menu}<h1>Error</h1>` +
            '<p>callback_url parameter is missing. Invalid login URL.</p></body></html>';
        return undefined;
      }
      return next();
    }
    if (ctx.method === 'GET' && ctx.path === '/.well-known/openid-configuration' &&
        withoutRevocation) {
      await next();
      if (ctx.body) delete ctx.body.revocation_endpoint;
      return undefined;
    }
    if (ctx.method === 'POST' && ctx.path === '/token/revocation' && withoutRevocation) {
      record('refused:revocation:none');
      ctx.status = 404;
      ctx.type = 'text/html';
      ctx.body = '<html><body>Not Found</body></html>';
      return undefined;
    }
    if (ctx.method === 'POST' && ctx.path === '/token/revocation') {
      // The provider announces no revocation: which kind of token went, from its storage.
      const body = await readBody(ctx.req);
      ctx.req.body = body;
      if (revocationNeedsClientAuthentication && !new URLSearchParams(body).get('client_secret') &&
          !ctx.get('Authorization')) {
        record('refused:revocation');
        ctx.status = 401;
        ctx.set('WWW-Authenticate', 'Basic realm="qx-peer"');
        ctx.body = { error: 'invalid_client', error_description: 'client authentication is required' };
        return undefined;
      }
      const token = new URLSearchParams(body).get('token');
      const kind = ['AccessToken', 'RefreshToken'].find((model) => stores.get(model)?.has(token));
      await next();
      if (kind && ctx.status === 200 && !stores.get(kind).has(token)) record(`revoked:${kind}`);
      // A sign-out at the provider ends the grant too, before or after this request.
      if (issuedKinds.has(token) && ctx.status === 200) record(`revocation:${issuedKinds.get(token)}`);
      return undefined;
    }
    if (ctx.method !== 'POST' || ctx.path !== '/token' || (!tokenFault && !refreshWithoutIDToken)) {
      return next();
    }
    // The body is read here to learn the grant; the provider reads it from req.body then.
    const body = await readBody(ctx.req);
    ctx.req.body = body;
    const grant = new URLSearchParams(body).get('grant_type');
    if (!tokenFault || grant !== tokenFault.grant) {
      await next();
      if (grant === 'refresh_token' && refreshWithoutIDToken && ctx.status === 200 && ctx.body) {
        delete ctx.body.id_token;
        record('refresh:without-id-token');
      }
      return undefined;
    }
    record(`fault:${grant}:${tokenFault.kind}`);
    if (tokenFault.kind === '500') {
      ctx.status = 500;
      ctx.type = 'text/html';
      ctx.body = '<html><body>Internal Server Error</body></html>';
      return undefined;
    }
    if (tokenFault.kind === '400') {
      ctx.status = 400;
      ctx.body = '';
      return undefined;
    }
    if (tokenFault.kind === 'invalid_request' || tokenFault.kind === 'unauthorized_client') {
      ctx.status = 400;
      ctx.body = { error: tokenFault.kind, error_description: 'refused by the test' };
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
  provider.on('end_session.success', () => record('end-session'));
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
