// Keys typed on keytest's page (tests/runner/keytest.cpp, which prints the
// word and shift flags of every key it reads through the BIOS) must reach
// the program as the same keys from a script reach it in the native
// headless runner: the panel's output equals the native run's standard
// output byte for byte, and both end with status 0 at Escape. Among them:
// letters with and without shift, a digit, grey and keypad keys, right
// ctrl, F12, and a shift held when the canvas loses the focus, which
// comes up then.
//
//   node keys_page.mjs BUILD-WEB/tests/web NATIVE-BUILD/tests/runner/keytest
import { promises as fs } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { check, LIMIT, main, openPage, waitFor, waitForState, withPage } from './browser.mjs';
import { runHeadless } from './pictures.mjs';

const [buildDir, native] = process.argv.slice(2);

// [what the page does, puppeteer's key, the script's key name, whether the
// program prints a line for it]
const steps = [
  ['press', 'KeyA', 'a', true],
  ['down', 'ShiftLeft', 'Shift_L', false],
  ['press', 'KeyA', 'a', true],
  ['press', 'Digit1', '1', true],
  ['up', 'ShiftLeft', 'Shift_L', false],
  ['press', 'ArrowUp', 'Up', true],
  ['down', 'ControlRight', 'Control_R', false],
  ['press', 'KeyC', 'c', true],
  ['up', 'ControlRight', 'Control_R', false],
  ['press', 'F12', 'F12', true],
  ['press', 'NumpadEnter', 'KP_Enter', true],
  ['press', 'Numpad7', 'KP_7', true],
  ['press', 'Backquote', 'grave', true],
  ['press', 'Space', 'space', true],
  ['down', 'ShiftLeft', 'Shift_L', false],
  ['blur', null, 'Shift_L', false],  // the shift comes up with the focus
  ['press', 'KeyB', 'b', true],
  ['up', 'ShiftLeft', 'Shift_L', false],
  ['press', 'Escape', 'Escape', true],
];

function script() {
  const word = { press: 'key', down: 'keydown', up: 'keyup', blur: 'keyup' };
  return steps.map(([what, , name], i) => `${(0.5 + 0.1 * i).toFixed(1)} ${word[what]} ${name}\n`).join('');
}

const outputOf = () => Array.from(document.querySelectorAll('#output .out'), (e) => e.textContent).join('');

main('web.keys', async () => {
  const work = await fs.mkdtemp(path.join(os.tmpdir(), 'modex-keys-'));
  try {
    const want = await runHeadless(native, script(), work);
    check(want.status === 0, `the native run ended with ${want.status}: ${want.stderr}`);
    check(want.stdout.split('\n').length - 2 === steps.filter((s) => s[3]).length,
          `the native run printed ${JSON.stringify(want.stdout)}`);
    await withPage(buildDir, 'keytest', {}, async (browser, url) => {
      const page = await openPage(browser);
      await page.goto(url + 'keytest.html');
      await waitForState(page, 'keytest ready for keys', (s) => s.output.startsWith('keys\n') || s.failure);
      await page.click('#screen');  // the focus, as a user gives it
      let lines = 1;
      for (const [what, key, name, prints] of steps) {
        if (what === 'press')
          await page.keyboard.press(key);
        else if (what === 'down')
          await page.keyboard.down(key);
        else if (what === 'up')
          await page.keyboard.up(key);
        else {
          await page.evaluate(() => document.getElementById('screen').blur());
          await page.click('#screen');
        }
        if (prints) {
          lines++;
          await waitFor(page, `keytest's line for ${name} (line ${lines})`, outputOf,
                        (out) => out.split('\n').length - 1 >= lines);
        }
      }
      const end = await waitForState(page, "keytest's end at Escape", (s) => s.status !== undefined || s.failure,
                                     LIMIT.run);
      check(!end.failure, `the page shows a failure: ${end.failure}`);
      check(end.status === '0', `exit status ${end.status}, not 0`);
      const out = await page.evaluate(outputOf);
      check(out === want.stdout, `the page printed\n${out}\nthe native run with the same keys\n${want.stdout}`);
      check(page.problems.length === 0, `the page had problems:\n${page.problems.join('\n')}`);
      await page.close();
    });
  } finally {
    await fs.rm(work, { recursive: true, force: true });
  }
});
