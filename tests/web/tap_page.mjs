// A key tapped for no time at all (its keydown and keyup in one task of the
// page, as an on-screen keyboard sends them) reaches a program that reads
// the key state once a frame: Escape, tapped so, ends dodge, every time of
// ten, each on a page of its own.
//
//   node tap_page.mjs BUILD-WEB/examples
import { check, LIMIT, main, openPage, waitForState, withPage } from './browser.mjs';

const [buildDir] = process.argv.slice(2);
const TIMES = 10;

main('web.tap', async () => {
  await withPage(buildDir, 'dodge', {}, async (browser, url) => {
    for (let i = 1; i <= TIMES; i++) {
      const page = await openPage(browser);
      await page.goto(url + 'dodge.html');
      // a few frames shown: the game is playing and reads its keys
      await waitForState(page, `dodge playing (run ${i})`, (s) => s.frames >= 10 || s.failure || s.status !== undefined);
      await page.evaluate(() => {
        const screen = document.getElementById('screen');
        for (const type of ['keydown', 'keyup'])
          screen.dispatchEvent(new KeyboardEvent(type, { code: 'Escape', key: 'Escape', bubbles: true, cancelable: true }));
      });
      const end = await waitForState(page, `dodge's end at Escape tapped for 0 ms (run ${i} of ${TIMES})`,
                                     (s) => s.status !== undefined || s.failure, LIMIT.change);
      check(!end.failure && end.status === '0', `run ${i}: the page shows ${JSON.stringify(end)}`);
      check(page.problems.length === 0, `run ${i}: the page had problems:\n${page.problems.join('\n')}`);
      await page.close();
    }
  });
});
