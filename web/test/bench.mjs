// The playground's figures (a benchmark, not a test):
//   node web/test/bench.mjs [SITE] [NATIVE_KEL]
// fib 28 in the page against the native interpreter (median of runs, the
// start-up of a run taken off), and the site's size compressed.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { execFileSync } from 'node:child_process';
import { serve, launch, Playground } from './browser-util.mjs';

const site = path.resolve(process.argv[2] || 'build-web/site');
const native = path.resolve(process.argv[3] || 'build/kel');
const library = path.resolve(new URL('../../library', import.meta.url).pathname);
const RUNS = 7;
const median = (xs) => xs.sort((a, b) => a - b)[xs.length >> 1];

function nativeMs(command) {
  const times = [];
  for (let i = 0; i < RUNS; i++) {
    const t0 = process.hrtime.bigint();
    execFileSync(native, ['-e', command], { cwd: library });
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  return median(times);
}

async function pageMs(p, command) {
  const times = [];
  for (let i = 0; i < RUNS; i++) {
    await p.type(command);
    times.push(Number(/\((\d+) ms\)/.exec(await p.page.textContent('#status'))[1]));
  }
  return median(times);
}

const server = await serve(site);
const browser = await launch();
try {
  const page = await browser.newPage();
  await page.goto(server.url);
  const p = new Playground(page);
  await p.ready();
  for (const n of [28, 30]) {
    const command = `show ${n} : fib ;`;
    const inPage = await pageMs(p, command);
    const natively = nativeMs(command) - nativeMs('show 1 : id ;');
    console.log(`fib ${n}: page ${inPage.toFixed(0)} ms, native ${natively.toFixed(1)} ms, ratio ${(inPage / natively).toFixed(2)}`);
  }
} finally {
  await browser.close();
  server.close();
}

let raw = 0, packed = 0;
for (const name of fs.readdirSync(site)) {
  const data = fs.readFileSync(path.join(site, name));
  raw += data.length;
  packed += zlib.gzipSync(data, { level: 9 }).length;
}
console.log(`site: ${raw} bytes, ${packed} bytes compressed (gzip -9)`);
