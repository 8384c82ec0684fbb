// What the browser test and the benchmark share: the site served on
// localhost by web/serve.py, and the system's Chromium driven by
// playwright-core (which downloads no browser of its own).
import { spawn, execFileSync } from 'node:child_process';
import { chromium } from 'playwright-core';

export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('which', [name], { encoding: 'utf8' }).trim();
    } catch (e) {
      // not this one
    }
  }
  return null;
}

// Serves the site; `plain` leaves out the headers that make the page
// cross-origin isolated.
export function serve(site, plain = false) {
  const args = [new URL('../serve.py', import.meta.url).pathname, site, '0'];
  if (plain) args.push('--plain');
  const server = spawn('python3', args, { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    server.stdout.once('data', (d) => {
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(String(d));
      if (m) resolve({ url: m[0], close: () => server.kill() });
      else reject(new Error('server said: ' + d));
    });
    server.once('exit', (code) => reject(new Error('server ended with ' + code)));
  });
}

export async function launch() {
  const executablePath = findChromium();
  if (!executablePath) throw new Error('no chromium on PATH (or in CHROMIUM)');
  return chromium.launch({
    executablePath,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
}

// The page's console: commands typed at its line, its text read back.
export class Playground {
  constructor(page) {
    this.page = page;
  }

  async ready(timeout = 30000) {
    await this.page.waitForFunction(() => document.getElementById('status').textContent.startsWith('ready'),
      null, { timeout });
  }

  screen() {
    return this.page.textContent('#text');
  }

  // Types a line and waits until the interpreter waits again; returns what
  // the console showed from the line on.
  async type(line, timeout = 60000) {
    const before = (await this.screen()).length;
    await this.page.fill('#line', line);
    await this.page.press('#line', 'Enter');
    await this.ready(timeout);
    return (await this.screen()).slice(before);
  }
}
