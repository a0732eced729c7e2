// A program that draws while the mouse cursor is shown (drawshown.cpp):
// the page must show the contract checker's warning, naming the fault and
// the function that committed it with its caller, in the output panel,
// marked as a warning, its output's last line, which has no line end, and
// the program's own exit status (3); with
// ?strict the run ends at the first fault with the runner's status 127.
//
//   node contract_page.mjs BUILD-WEB/tests/web
import { check, LIMIT, main, openPage, waitForState, withPage } from './browser.mjs';

const [buildDir] = process.argv.slice(2);
const register = 'drawshwn: warning: a VGA register written while the mouse cursor is shown';
const video = 'drawshwn: warning: video memory written while the mouse cursor is shown';

main('web.contract', async () => {
  await withPage(buildDir, 'drawshwn', {}, async (browser, url) => {
    // xbar's first access is its Map Mask write, then its video writes;
    // strict, the first fault ends the run
    const done = ['Drew under the cursor.\n'];
    const cases = [['', '3', [register, video], done], ['?strict', '127', [register], []]];
    for (const [query, status, warnings, text] of cases) {
      const page = await openPage(browser);
      await page.goto(url + 'drawshwn.html' + query);
      const end = await waitForState(page, `the program's end${query}`, (s) => s.status !== undefined || s.failure,
                                     LIMIT.run);
      check(!end.failure, `${query}: the page shows a failure: ${end.failure}`);
      check(end.status === status, `${query}: exit status ${end.status}, not ${status}`);
      const shown = await page.evaluate(() => Array.from(document.querySelectorAll('#output .warning'),
                                                         (e) => e.textContent));
      const out = await page.evaluate(() => Array.from(document.querySelectorAll('#output .out'),
                                                       (e) => e.textContent));
      check(out.join('') === text.join(''), `${query}: the program's output is ${JSON.stringify(out)}`);
      check(shown.length === warnings.length, `${query}: ${shown.length} warnings: ${JSON.stringify(end.output)}`);
      for (const warning of warnings) {
        const line = shown.find((t) => t.startsWith(warning));
        check(line, `${query}: no warning "${warning}" in the panel: ${JSON.stringify(end.output)}`);
        check(/: xbar \(called from main\) at /.test(line), `${query}: the warning names no function: ${line}`);
      }
      check(page.problems.length === 0, `${query}: the page had problems:\n${page.problems.join('\n')}`);
      await page.close();
    }
  });
});
