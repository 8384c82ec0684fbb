// The playground in headless Chromium: node build-web/... SITE [SHOTS_DIR]
// Each check prints ok or FAIL with what the page showed; the exit status
// is 1 when any failed. Screenshots at desktop and phone width go to
// SHOTS_DIR (the site's parent directory by default).
import path from 'node:path';
import { serve, launch, Playground } from './browser-util.mjs';

const site = path.resolve(process.argv[2] || 'build-web/site');
const shots = path.resolve(process.argv[3] || path.dirname(site));
let failures = 0;

function check(name, ok, got) {
  if (ok) {
    console.log('ok   ' + name);
  } else {
    failures++;
    console.log('FAIL ' + name + '\n     got: ' + JSON.stringify(got));
  }
}

async function newPlayground(browser, url, viewport = { width: 1280, height: 800 }) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  page.on('pageerror', (e) => { failures++; console.log('FAIL page error: ' + e.message); });
  page.on('dialog', (d) => d.accept(typeof page.answer === 'string' ? page.answer : undefined));
  page.requests = [];
  page.on('request', (r) => page.requests.push(r.url()));
  await page.goto(url);
  const p = new Playground(page);
  await p.ready();
  return p;
}

const isolated = await serve(site);
const plain = await serve(site, true);
const browser = await launch();
try {
  const p = await newPlayground(browser, isolated.url);
  const { page } = p;
  check('the banner and the first prompt', (await p.screen()) === '\nQuenbrix FP 0.3\n\nkel> ', await p.screen());

  let got = await p.type('show 5 : fact ;');
  check('show 5 : fact ; prints 120', got === 'show 5 : fact ;\n120\nkel> ', got);

  got = await p.type('show <1,2 : id ;');
  check('an input error shows the caret report',
    got === 'show <1,2 : id ;\nInput error on line 1:\nshow <1,2 : id ;\n\n\t  ^\nobject expected\n' +
      'EXIT>  ? : /sys/id\n?\nkel> ', got);

  await page.fill('#line', 'show <3,1,2> :');
  await page.press('#line', 'Enter');
  await page.waitForFunction(() => document.getElementById('prompt').textContent === '...> ');
  got = await p.type('sort ;');
  check('a command over two lines takes the continuation prompt',
    got.endsWith('...> sort ;\n<1,2,3>\nkel> '), got);

  await page.fill('#line', 'sh');
  await page.press('#line', 'Tab');
  await page.waitForFunction(() => document.getElementById('line').value !== 'sh');
  await page.type('#line', '5 : fac');
  await page.press('#line', 'Tab');
  await page.waitForFunction(() => document.getElementById('line').value.endsWith('fact '));
  check('Tab completes command words and names', (await page.inputValue('#line')) === 'show 5 : fact ',
    await page.inputValue('#line'));
  await page.fill('#line', '');

  await page.press('#line', 'ArrowUp');
  check('Up brings back the last line', (await page.inputValue('#line')) === 'sort ;', await page.inputValue('#line'));
  await page.fill('#line', '');

  // A function made in the editor, saved, used, and found again after a reload.
  page.answer = 'square';
  await page.click('#new');
  await page.fill('#source', 'DEF square AS [id, id] | * ;\n');
  check('the editor colours the keywords', (await page.textContent('#colour .tok-keyword')) === 'DEF',
    await page.innerHTML('#colour'));
  await page.click('#save');
  await p.ready();
  got = await p.type('show 7 : square ;');
  check('a function saved in the editor is used from the console', got === 'show 7 : square ;\n49\nkel> ',
    await p.screen());
  await page.reload();
  await p.ready();
  check('after a reload the file tree still lists it', (await page.textContent('#tree')).includes('square'),
    await page.textContent('#tree'));
  got = await p.type('show 8 : square ;');
  check('after a reload the function still works', got === 'show 8 : square ;\n64\nkel> ', got);

  // ed waits for the page's editor; saving is the editor's return.
  await page.fill('#line', 'ed cube');
  await page.press('#line', 'Enter');
  await page.waitForFunction(() => document.getElementById('editing').textContent.includes('cube'));
  await page.fill('#source', 'DEF cube AS [id, id, id] | [1, [2, 3] | *] | * ;\n');
  await page.click('#save');
  await p.ready();
  got = await p.type('show 3 : cube ;');
  check('ed NAME opens the editor and the saved file is read', got === 'show 3 : cube ;\n27\nkel> ', got);
  got = await p.type('dir');
  check('dir lists the browser\'s files', got.startsWith('dir\n%IMPORT\ncube\nfact\n') && got.includes('square\n'), got);
  got = await p.type('rm cube');
  check('rm deletes the file', !(await page.textContent('#tree')).includes('cube'), await page.textContent('#tree'));

  // Stop ends a running command like a keyboard interrupt.
  await page.fill('#line', 'show 1 : WHILE #t DO #1 END ;');
  await page.press('#line', 'Enter');
  await page.waitForTimeout(500);
  check('the page is cross-origin isolated under make serve', await page.evaluate(() => crossOriginIsolated), false);
  await page.click('#stop');
  await p.ready(10000);
  got = await p.type('show <1,2> : + ;');
  check('Stop interrupts the command and the next one runs',
    (await p.screen()).endsWith('show 1 : WHILE #t DO #1 END ;\nEXIT>  ? : WHILE #t DO #1 END\n?\nkel> ' +
      'show <1,2> : + ;\n3\nkel> '), await p.screen());

  await page.fill('#line', 'show 2 : WHILE #t DO #1 END ;');
  await page.press('#line', 'Enter');
  await page.waitForTimeout(300);
  await page.press('#line', 'Control+c');
  await p.ready(10000);
  check('Ctrl-C in the console interrupts like Stop',
    (await p.screen()).endsWith('show 2 : WHILE #t DO #1 END ;\nEXIT>  ? : WHILE #t DO #1 END\n?\nkel> '),
    await p.screen());

  let before = (await p.screen()).length;
  await page.click('#tour button:has-text("show <12,18> : gcd ;")');
  await p.ready();
  got = (await p.screen()).slice(before);
  check('a tour example runs with one click', got === 'show <12,18> : gcd ;\n6\nkel> ', got);

  // Deep recursion runs on a chain of the engine's stacks: a plain one and
  // one whose every level nests constructions around the recursive call.
  const deep = {
    len: 'DEF len AS IF null THEN #0 ELSE [#1, tl | len] | + END;\n',
    nest: 'DEF nest AS IF null THEN #0 ELSE [#1, [#1, [#1, tl | nest] | +] | +] | + END;\n',
  };
  for (const [name, text] of Object.entries(deep)) {
    await page.evaluate(([n, t]) => worker.postMessage({ type: 'write', path: '/home/library/' + n, text: t }), [name, text]);
  }
  got = await p.type('show 100000 : iota | len ;');
  check('recursion 100,000 deep gives its result', got === 'show 100000 : iota | len ;\n100000\nkel> ', got);
  got = await p.type('show 100000 : iota | nest ;');
  check('recursion 100,000 deep through nested constructions gives its result',
    got === 'show 100000 : iota | nest ;\n300000\nkel> ', got);

  // Runaway recursion: "Stack overflow", and a working page after it.
  await page.evaluate(() => worker.postMessage({ type: 'write', path: '/home/library/r', text: 'DEF r AS add1 | r;\n' }));
  await p.type('show 1 : r ;');
  await p.ready();
  got = await p.type('show 5 : fact ;');
  check('runaway recursion ends with Stack overflow and a new interpreter',
    (await p.screen()).includes('show 1 : r ;\n\nStack overflow\n') && got.endsWith('120\nkel> '), await p.screen());
  got = await p.type('show 2000 : iota | len ;');
  check('after it deep recursion works again', got === 'show 2000 : iota | len ;\n2000\nkel> ', got);

  // A file that does not parse, met in the middle of a command: asked,
  // answered y, put right in the editor, and the command goes on.
  await page.evaluate(() => worker.postMessage({ type: 'write', path: '/home/library/bad', text: 'DEF bad AS [ ;\n' }));
  before = (await p.screen()).length;
  await page.fill('#line', 'show 1 : bad ;');
  await page.press('#line', 'Enter');
  await p.ready();
  await page.fill('#line', 'y');
  await page.press('#line', 'Enter');
  await page.waitForFunction(() => document.getElementById('source').value === 'DEF bad AS [ ;\n');
  await page.fill('#source', 'DEF bad AS [id, id] ;\n');
  await page.click('#save');
  await p.ready();
  got = (await p.screen()).slice(before);
  check('a definition that does not parse is asked about; y opens the editor and the command goes on',
    got.startsWith('show 1 : bad ;\nInput error in /home/library/bad on line 1:\n') &&
      got.endsWith('Do you wish to edit /home/library/bad ? y\n<1,1>\nkel> '), got);

  await page.fill('#line', 'exit');
  await page.press('#line', 'Enter');
  await page.waitForFunction(() => document.getElementById('text').textContent.includes('interpreter ended'));
  await p.ready();
  got = await p.type('show 2 : fact ;');
  check('exit ends the interpreter and a new one starts', got === 'show 2 : fact ;\n2\nkel> ', got);

  await page.click('#tree li[title="/home/library/fib"]');
  await page.waitForFunction(() => document.getElementById('editing').textContent.includes('fib'));
  check('a file of the tree opens in the editor, coloured',
    (await page.inputValue('#source')).includes('DEF fib AS') && (await page.$$('#colour .tok-comment')).length > 0,
    await page.inputValue('#source'));
  await page.screenshot({ path: path.join(shots, 'screenshot-desktop.png') });

  page.answer = true;
  await page.click('#reset');
  await page.waitForFunction(() => document.getElementById('text').textContent.includes('examples are back'));
  await p.ready();
  const tree = await page.textContent('#tree');
  check('Reset examples puts the library back', !tree.includes('square') && tree.includes('fact'), tree);
  const foreign = page.requests.filter((u) => !u.startsWith(isolated.url) && !u.startsWith('data:'));
  check('no request goes to another host (the worker\'s included)',
    foreign.length === 0 && page.requests.some((u) => u.endsWith('/kelweb.wasm')), page.requests);

  // Without isolation Stop replaces the worker, keeps the files and says so.
  const q = await newPlayground(browser, plain.url);
  await q.page.evaluate(() => worker.postMessage({ type: 'write', path: '/home/library/bad', text: 'DEF bad AS [ ;\n' }));
  got = await q.type('show 1 : bad ;');
  check('without isolation the question is answered n and the file opened in the editor',
    got.includes('Input error in /home/library/bad on line 1:') &&
      got.includes('Do you wish to edit /home/library/bad ? n\n') && got.endsWith('?\nkel> ') &&
      (await q.page.inputValue('#source')) === 'DEF bad AS [ ;\n', got);
  await q.page.fill('#line', 'show 1 : WHILE #t DO #1 END ;');
  await q.page.press('#line', 'Enter');
  await q.page.waitForTimeout(300);
  await q.page.click('#stop');
  await q.ready();
  got = await q.type('show 5 : fact ;');
  check('without isolation Stop replaces the interpreter and says so',
    (await q.screen()).includes('the interpreter was replaced') && got.endsWith('120\nkel> '), await q.screen());

  // A share link fills the editor and does nothing else; its text stays text.
  const shared = 'DEF twice AS [id, id] | + ; (* <img src=x onerror="document.title=1"> *)\n';
  const s = await newPlayground(browser, plain.url + '#def=' + encodeURIComponent(shared));
  check('a followed share link opens the definition in the editor', (await s.page.inputValue('#source')) === shared,
    await s.page.inputValue('#source'));
  check('following it runs nothing and saves nothing',
    (await s.screen()) === '\nQuenbrix FP 0.3\n\nkel> ' && !(await s.page.textContent('#tree')).includes('twice'),
    [await s.screen(), await s.page.textContent('#tree')]);
  check('its text is shown as text', (await s.page.$$('#colour img')).length === 0 &&
    (await s.page.title()) !== '1', await s.page.innerHTML('#colour'));
  await s.page.click('#share');
  check('Share makes the link back', (await s.page.inputValue('#link')).endsWith('#def=' + encodeURIComponent(shared)),
    await s.page.inputValue('#link'));

  // Phone width: the panes stack and the console still works.
  const m = await newPlayground(browser, isolated.url, { width: 390, height: 844 });
  got = await m.type('show 5 : fact ;');
  const wide = await m.page.evaluate(() => document.documentElement.scrollWidth);
  check('at phone width the page fits and the console works', got.endsWith('120\nkel> ') && wide <= 390, [got, wide]);
  await m.page.screenshot({ path: path.join(shots, 'screenshot-phone.png'), fullPage: true });
} finally {
  await browser.close();
  isolated.close();
  plain.close();
}
console.log(failures ? `${failures} browser checks failed` : 'all browser checks passed');
process.exit(failures ? 1 : 0);
