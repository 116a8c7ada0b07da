// A session of the npm onvif client against a served sensor-sim: node
// session.js PORT USER PASSWORD. Every check prints one line; the exit status
// is 0 when all held. The whole session is bounded in time.
'use strict';
const http = require('http');
const { Cam } = require('onvif');

const [port, user, password] = process.argv.slice(2);
const kSessionMillis = 90000;
const kPollMillis = 100;
const kStoreWaitMillis = 15000;

let passed = 0;
let failed = 0;
function check(held, what, found) {
  if (held) ++passed;
  else ++failed;
  console.log(`${held ? 'ok  ' : 'FAIL'} ${what}${held ? '' : ': ' + JSON.stringify(found)}`);
}

setTimeout(() => {
  console.log(`FAIL the session did not end within ${kSessionMillis} ms`);
  process.exit(1);
}, kSessionMillis).unref();

// The simulator's JSON API, for what the library itself holds.
function api(path) {
  return new Promise((resolve, reject) => {
    http.get({ host: '127.0.0.1', port, path, timeout: 5000 }, (res) => {
      let text = '';
      res.on('data', (chunk) => { text += chunk; });
      res.on('end', () => resolve(res.headers['content-type'].startsWith('application/json') ? JSON.parse(text) : text));
    }).on('error', reject);
  });
}

function connect(pass) {
  return new Promise((resolve) => {
    const cam = new Cam({ hostname: '127.0.0.1', port: Number(port), username: user, password: pass, timeout: 10000 },
      (err) => resolve({ cam, err }));
  });
}

// A client call as a promise: [error, result].
function ask(cam, method, ...args) {
  return new Promise((resolve) => cam[method](...args, (err, result) => resolve([err, result])));
}

// What the client sends for imaging calls it has no method of.
function imagingRequest(cam, body) {
  return new Promise((resolve) => cam._request({
    service: 'imaging',
    body: cam._envelopeHeader() + body + cam._envelopeFooter(),
  }, (err, data) => resolve([err, data])));
}

function styleRange(style, key) {
  const match = new RegExp(`<param id="${key}"[^>]*>`).exec(style);
  if (!match || /type="hidden"/.test(match[0])) return null;
  const min = /min="(-?\d+)"/.exec(match[0]);
  const max = /max="(-?\d+)"/.exec(match[0]);
  return min && max ? { min: Number(min[1]), max: Number(max[1]) } : null;
}

// The options of a combo with shutter labels ("1/25"), as [value, microseconds].
function styleShutters(style, key) {
  const match = new RegExp(`<param id="${key}"[^>]*>([\\s\\S]*?)</param>`).exec(style);
  if (!match) return [];
  return [...match[1].matchAll(/<item index="(\d+)" name="1\/(\d+)"/g)].map((m) => [Number(m[1]), 1e6 / Number(m[2])]);
}

function near(a, b) {
  return Math.abs(a - b) <= 1e-6 * Math.max(1, Math.abs(b));
}

async function values(channel, keys) {
  const answer = await api(`/api/channels/${channel}/params?ids=(${keys.join(',')})`);
  return Object.fromEntries(answer.params);
}

async function waitFor(what, test) {
  const deadline = Date.now() + kStoreWaitMillis;
  for (;;) {
    const found = await test();
    if (found === true) return true;
    if (Date.now() > deadline) return found;
    await new Promise((resolve) => setTimeout(resolve, kPollMillis));
  }
}

// The steps of one channel's session; each takes the client and the channel
// as { cam, channel, token, tag }.
async function checkSettings(at) {
  const { cam, channel, token, tag } = at;
  const [settingsErr, settings] = await ask(cam, 'getImagingSettings', { token });
  const before = await values(channel, [34, 2353]);
  check(!settingsErr && settings.brightness === before[34] && settings.contrast === before[2353],
    `${tag} getImagingSettings shows the library's brightness and contrast`, [settingsErr && settingsErr.message, settings, before]);
}

async function checkOptions(at, style, optionsErr, options) {
  const { tag } = at;
  for (const [name, key] of [['brightness', 34], ['contrast', 2353], ['sharpness', 2321], ['colorSaturation', 2337]]) {
    const range = styleRange(style, key);
    const offered = options && options[name];
    check(!optionsErr && (range ? offered && offered.min === range.min && offered.max === range.max : offered === undefined),
      `${tag} GetOptions ${name} ${range ? `is ${range.min} to ${range.max} as the style says` : 'is not offered, as the style hides it'}`,
      [optionsErr && optionsErr.message, offered, range]);
  }
}

async function checkShutter(at, style, options) {
  const { cam, channel, token, tag } = at;
  const shutters = styleShutters(style, 49);
  if (shutters.length === 0 || !/<param id="16"/.test(style)) return;
  const times = shutters.map((item) => item[1]);
  const offered = options && options.exposure && options.exposure.maxExposureTime;
  check(offered && near(offered.min, Math.min(...times)) && near(offered.max, Math.max(...times)),
    `${tag} GetOptions exposure maxExposureTime spans the style's MaxShutter options`, [offered, times]);
  const [value, microseconds] = shutters[Math.floor(shutters.length / 2)];
  const [shutterErr] = await ask(cam, 'setImagingSettings', { token, exposure: { maxExposureTime: microseconds + 0.4 } });
  const held = await values(channel, [49]);
  check(!shutterErr && held[49] === value, `${tag} maxExposureTime ${microseconds} us is MaxShutter option ${value}`,
    [shutterErr && shutterErr.message, held]);
}

// A set that lands, is stored, and a set beyond a range that changes nothing.
async function checkSetAndRefusal(at, style) {
  const { cam, channel, token, tag } = at;
  const brightnessRange = styleRange(style, 34);
  const contrastRange = styleRange(style, 2353);
  const brightness = brightnessRange.min + 11;
  const contrast = contrastRange.max - 7;
  const [setErr] = await ask(cam, 'setImagingSettings', { token, brightness, contrast });
  const after = await values(channel, [34, 2353]);
  check(!setErr && after[34] === brightness && after[2353] === contrast,
    `${tag} setImagingSettings brightness ${brightness} contrast ${contrast} is what getParameter reads`,
    [setErr && setErr.message, after]);
  const stored = await waitFor('store', async () => {
    const file = await api(`/api/channels/${channel}/stored`);
    const records = Object.fromEntries(file.records);
    return (file.present && records[34] === brightness && records[2353] === contrast) || file;
  });
  check(stored === true, `${tag} the scheme file holds them after the coalesced store`, stored);

  const [rangeErr] = await ask(cam, 'setImagingSettings', { token, contrast: contrastRange.min, brightness: brightnessRange.max + 1 });
  const unchanged = await values(channel, [34, 2353]);
  check(rangeErr && /SettingsInvalid|outside/.test(rangeErr.message) && /Brightness/.test(rangeErr.message) &&
    unchanged[34] === brightness && unchanged[2353] === contrast,
  `${tag} brightness ${brightnessRange.max + 1} is refused and nothing is applied`, [rangeErr && rangeErr.message, unchanged]);
}

async function checkPresets(at) {
  const { cam, channel, token, tag } = at;
  const [presetsErr, presetsData] = await imagingRequest(cam,
    `<GetPresets xmlns="http://www.onvif.org/ver20/imaging/wsdl"><VideoSourceToken>${token}</VideoSourceToken></GetPresets>`);
  const presets = presetsErr ? [] : [].concat(presetsData[0].getPresetsResponse[0].preset);
  const channelInfo = (await api('/api/channels')).channels[channel - 1];
  check(presets.length === channelInfo.schemes && presets.some((p) => p.$.type === 'Night' && p.name[0] === 'night'),
    `${tag} GetPresets lists the ${channelInfo.schemes} schemes, the night one of type Night`,
    [presetsErr && presetsErr.message, presets.map((p) => p.$)]);
  const target = presets.find((p) => p.$.token !== `Scheme_${channelInfo.scheme}`);
  const [switchErr] = await ask(cam, 'setCurrentImagingPreset', { token, presetToken: target.$.token });
  const [currentErr, current] = await ask(cam, 'getCurrentImagingPreset', { token });
  const schemeNow = (await api('/api/channels')).channels[channel - 1].scheme;
  check(!switchErr && !currentErr && `Scheme_${schemeNow}` === target.$.token && current.$.token === target.$.token,
    `${tag} SetCurrentPreset ${target.$.token}: the library's current scheme follows`,
    [switchErr && switchErr.message, schemeNow, current]);
  await ask(cam, 'setCurrentImagingPreset', { token, presetToken: `Scheme_${channelInfo.scheme}` });
}

async function checkFocus(at, lens) {
  const { cam, token, tag } = at;
  const [moveErr] = await ask(cam, 'imagingMove', { token, absolute: { position: 321 } });
  if (lens) {
    const [statusErr, status] = await ask(cam, 'imagingGetStatus', { token });
    check(!moveErr && !statusErr && status.focusStatus20.position === 321,
      `${tag} focus moved to 321 on the lens`, [moveErr && moveErr.message, status]);
  } else {
    check(moveErr && /not supported/i.test(moveErr.message), `${tag} focus refused: the channel has no lens`,
      moveErr && moveErr.message);
  }
}

async function channelSession(cam, channel, lens) {
  const at = { cam, channel, token: `VideoSource_${channel}`, tag: `channel ${channel}:` };
  await checkSettings(at);
  const style = await api(`/api/channels/${channel}/style`);
  const [optionsErr, options] = await ask(cam, 'getVideoSourceOptions', { token: at.token });
  await checkOptions(at, style, optionsErr, options);
  await checkShutter(at, style, options);
  await checkSetAndRefusal(at, style);
  await checkPresets(at);
  await checkFocus(at, lens);
}

(async () => {
  const { cam, err } = await connect(password);
  check(!err, 'connect with the user and password', err && err.message);
  if (err) process.exit(1);
  const channels = (await api('/api/channels')).channels;
  const sources = [].concat(cam.videoSources || []);
  check(sources.length === channels.length && sources.every((s, i) => s.$.token === `VideoSource_${i + 1}`),
    `one video source per channel (${channels.length})`, sources);
  for (const info of channels) await channelSession(cam, info.id, info.lens);

  const wrong = await connect(password + 'x');
  check(wrong.err && /not authorized/i.test(wrong.err.message), 'a wrong password is refused', wrong.err && wrong.err.message);
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
})().catch((error) => {
  console.log(`FAIL ${error.stack}`);
  process.exit(1);
});
