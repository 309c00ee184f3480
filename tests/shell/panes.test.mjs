/** What the shell's page keeps of its panes, and the order in which it sends places. */
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { Latest } from '../../hosts/shell/page/latest.js';
import { PANES, after, clock, noPanes, paneFor, paneNote, panesOf, stateText, withoutSecrets } from '../../hosts/shell/page/panes.js';

const CAMERA = { kind: 'camera', name: 'Gate' };
const FILE = { kind: 'file', name: 'gate.mp4' };
const through = (...news) => news.reduce((panes, one) => after(panes, { pane: 2, ...one }), noPanes())[2];

for (const [what, news, state, reason] of [
  ['nothing was asked for', [], 'empty', ''],
  ['a camera is asked for', [{ type: 'asked', source: CAMERA }], 'starting', ''],
  ['it plays', [{ type: 'asked', source: CAMERA }, { type: 'playing' }], 'playing', ''],
  ['it fails', [{ type: 'asked', source: CAMERA }, { type: 'failed', reason: 'no route' }], 'failed', 'no route'],
  ['it is lost', [{ type: 'asked', source: CAMERA }, { type: 'playing' }, { type: 'lost', reason: 'gone' }], 'lost', 'gone'],
  ['it comes back', [{ type: 'asked', source: CAMERA }, { type: 'playing' }, { type: 'lost' }, { type: 'playing' }], 'playing', ''],
  ['a failed start is told as lost as well', [{ type: 'asked', source: CAMERA }, { type: 'failed', reason: 'x' }, { type: 'lost' }], 'failed', 'x'],
  ['a file ends', [{ type: 'asked', source: FILE }, { type: 'playing' }, { type: 'ended' }], 'ended', ''],
  ['an end is told of a camera', [{ type: 'asked', source: CAMERA }, { type: 'playing' }, { type: 'ended' }], 'playing', ''],
  ['it is stopped', [{ type: 'asked', source: CAMERA }, { type: 'playing' }, { type: 'stopped' }], 'empty', ''],
  ['a late outcome comes after the stop', [{ type: 'asked', source: CAMERA }, { type: 'stopped' }, { type: 'playing' }], 'empty', ''],
  ['it is asked for again after a failure', [{ type: 'asked', source: CAMERA }, { type: 'failed' }, { type: 'asked', source: FILE }], 'starting', ''],
]) {
  test(`a pane is ${state} when ${what}`, () => {
    const pane = through(...news);
    assert.equal(pane.state, state);
    assert.equal(pane.reason, reason);
  });
}

test('how a pane is, is said in words, and a pane without a picture says it itself', () => {
  const camera = { kind: 'camera', name: 'Gate' };
  const pane = (state, reason = '', source = camera) => ({ source, state, reason });
  assert.equal(stateText(pane('playing')), 'live');
  assert.equal(stateText(pane('playing', '', { kind: 'file', name: 'a.mp4' })), 'playing');
  assert.equal(stateText(pane('lost', 'no route')), 'lost: no route');
  assert.equal(stateText(pane('empty', '', null)), 'free');
  assert.equal(paneNote(pane('empty', '', null)), 'Choose a camera, or play a file.');
  assert.equal(paneNote(pane('failed', 'wrong password')), 'Gate: cannot be shown: wrong password');
  assert.equal(paneNote(pane('lost', 'no route')), 'Gate: lost: no route');
  for (const state of ['starting', 'playing', 'ended']) assert.equal(paneNote(pane(state)), '', state);
});

test('a failure without a reason points to the log', () => {
  assert.match(through({ type: 'asked', source: CAMERA }, { type: 'failed' }).reason, /log/);
});

test('news change their pane alone, and those of no pane nothing', () => {
  const before = noPanes();
  const panes = after(before, { type: 'asked', pane: 8, source: CAMERA });
  assert.deepEqual(panes.map((pane) => pane.state).filter((state) => state !== 'empty'), ['starting']);
  assert.equal(before[8].state, 'empty');
  for (const pane of [-1, PANES, undefined, NaN]) assert.equal(after(before, { type: 'stopped', pane }), before);
});

test('news that nobody knows are an error', () => {
  assert.throws(() => after(noPanes(), { type: 'exploded', pane: 0 }), /exploded/);
});

test('a source goes to the first free pane that is shown, else to the selected one', () => {
  let panes = after(noPanes(), { type: 'asked', pane: 0, source: CAMERA });
  assert.equal(paneFor(noPanes(), 9, 5), 0);
  assert.equal(paneFor(panes, 4, 3), 1);
  assert.equal(paneFor(panes, 1, 0), 0);
  for (const pane of [1, 2, 3]) panes = after(panes, { type: 'asked', pane, source: FILE });
  assert.equal(paneFor(panes, 4, 2), 2);
  assert.equal(paneFor(panes, 9, 2), 4);
});

test('what a device tells is of the panes with that log-in, channel and stream', () => {
  const source = { ...CAMERA, login: 3, channel: 2, stream: 'sub' };
  let panes = after(noPanes(), { type: 'asked', pane: 1, source });
  panes = after(panes, { type: 'asked', pane: 6, source: { ...source } });
  panes = after(panes, { type: 'asked', pane: 7, source: { ...source, stream: 'main' } });
  assert.deepEqual(panesOf(panes, { login: 3, channel: 2, stream: 'sub' }), [1, 6]);
  assert.deepEqual(panesOf(panes, { login: 3, channel: 1, stream: 'sub' }), []);
});

test('times are told as a clock tells them', () => {
  assert.deepEqual([0, 5.9, 61, 3599, 3600, 86399, NaN, -3].map(clock),
    ['0:00', '0:05', '1:01', '59:59', '1:00:00', '23:59:59', '0:00', '0:00']);
});

test('no address shows its password', () => {
  for (const [address, shown] of [
    ['rtsp://viewer:s3cret@192.0.2.7/live', 'rtsp://192.0.2.7/live'],
    ['rtsp://viewer:s3/cr@t@192.0.2.7:554/live', 'rtsp://192.0.2.7:554/live'],
    ['http://192.0.2.7/live?password=s3cret', 'http://192.0.2.7/live'],
    ['file:///C:/clips/gate.mp4', 'file:///C:/clips/gate.mp4'],
  ]) assert.equal(withoutSecrets(address), shown);
});

/** A send that ends when the test says so. */
function byHand() {
  const sent = [];
  const ends = [];
  const send = (value) => {
    sent.push(value);
    return new Promise((resolve, reject) => ends.push({ resolve, reject }));
  };
  const turn = () => new Promise((resolve) => { setImmediate(resolve); });
  return { sent, send, end: async (error) => { const one = ends.shift(); error ? one.reject(error) : one.resolve(); await turn(); } };
}

test('of places that come while one is on its way the last one is sent, and never two at once', async () => {
  const { sent, send, end } = byHand();
  const latest = new Latest(send);
  latest.put(1);
  for (const value of [2, 3, 4]) latest.put(value);
  assert.deepEqual(sent, [1]);
  await end();
  assert.deepEqual(sent, [1, 4]);
  latest.put(null);
  await end();
  assert.deepEqual(sent, [1, 4, null]);
  await end();
  await latest.settled();
  latest.put(5);
  assert.deepEqual(sent, [1, 4, null, 5]);
  await end();
});

test('a place that could not be sent is told, and the next one is sent', async () => {
  const { sent, send, end } = byHand();
  const failed = [];
  const latest = new Latest(send, (error) => failed.push(error.message));
  latest.put(1);
  latest.put(2);
  await end(new Error('no window'));
  assert.deepEqual(failed, ['no window']);
  assert.deepEqual(sent, [1, 2]);
  await end();
  await latest.settled();
});
