// The page on what could hang it. tickloop's loop makes no call and waits
// for the ticks of its own INT 08h handler: time passes in it as on the
// virtual PC natively (the basic blocks' hooks), live and scripted, and it
// ends by itself. Queries the page cannot run are refused with a message
// before the program starts: ?trace=- (every access into the page), an
// empty ?script=, two scripts. A script's moves merged by the player are
// said in the panel as natively; 5,000 lines of output reach the panel
// in a few changes of it, not one a line.
//
//   node loop_page.mjs BUILD-WEB/tests/web
import { check, LIMIT, main, openPage, pageState, withPage } from './browser.mjs';

const [buildDir] = process.argv.slice(2);

// The page's state once test holds, at most ms: a page that stops
// answering (its one thread stuck) fails here too, not at the test's end.
async function settled(page, what, test, ms) {
  const end = Date.now() + ms;
  for (;;) {
    let timer;
    const late = new Promise((r) => { timer = setTimeout(() => r(null), Math.max(end - Date.now(), 0)); });
    const seen = await Promise.race([pageState(page), late]);
    clearTimeout(timer);
    if (seen === null)
      throw new Error(`${what}: the page did not answer within ${ms / 1000} s (its thread stuck in the program?)`);
    if (test(seen))
      return seen;
    if (Date.now() > end)
      throw new Error(`waited ${ms / 1000} s for ${what}; the page shows ${JSON.stringify(seen)}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

const over = (s) => s.status !== undefined || s.failure;

main('web.loop', async () => {
  const files = {
    'quiet.mouse': '# no events: the program ends by itself\n',
    'fast.mouse': '0.1 move 10 10\n0.101 move 20 20\n0.102 move 30 30\n',
  };
  await withPage(buildDir, 'tickloop', files, async (browser, url) => {
    const cases = [
      { query: '', status: '0', output: /^ticked 5 times$/m },
      { query: '?script=quiet.mouse', status: '0', output: /^ticked 5 times$/m },
      { query: '?script=fast.mouse', status: '0',
        output: /^tickloop: 1 of the script's moves \(the first at line 2\) came faster than a mouse reports \(100 a second\) or while the handler still ran; each was merged into the move after it$/m },
      { query: '?trace=-', failure: /\?trace=- would write every access into the page; give a file name/ },
      { query: '?script=quiet.mouse&trace=-&trace-only=vga', failure: /\?trace=- would write every access/ },
      { query: '?trace=/dev/stdout', failure: /\?trace=\/dev\/stdout would write every access/ },
      { query: '?script=', failure: /\?script= needs a file name, not ''/ },
      { query: '?script=quiet.mouse&script=fast.mouse', failure: /\?script= is given 2 times; the page runs one script/ },
    ];
    for (const c of cases) {
      const page = await openPage(browser);
      await page.goto(url + 'tickloop.html' + c.query);
      const end = await settled(page, `the end of tickloop.html${c.query}`, over, LIMIT.run);
      if (c.failure) {
        check(c.failure.test(end.failure) && end.status === undefined,
              `${c.query}: the page shows ${JSON.stringify(end)}`);
      } else {
        check(!end.failure && end.status === c.status, `${c.query}: the page shows ${JSON.stringify(end)}`);
        check(c.output.test(end.output), `${c.query}: the panel shows ${JSON.stringify(end.output)}`);
      }
      check(page.problems.length === 0, `${c.query}: the page had problems:\n${page.problems.join('\n')}`);
      await page.close();
    }
  });
  await withPage(buildDir, 'lines', {}, async (browser, url) => {
    const page = await openPage(browser);
    // every change of the panel counted from the page's start
    await page.evaluateOnNewDocument(() => {
      window.panelChanges = 0;
      document.addEventListener('DOMContentLoaded', () => {
        new MutationObserver((records) => { window.panelChanges += records.length; })
          .observe(document.getElementById('output'), { childList: true });
      });
    });
    await page.goto(url + 'lines.html');
    const end = await settled(page, 'the end of lines.html', over, LIMIT.run);
    check(!end.failure && end.status === '0', `the page shows ${JSON.stringify(end)}`);
    const lines = end.output.split('\n').filter((l) => /^line \d{4}$/.test(l));
    check(lines.length === 5000 && lines[4999] === 'line 4999', `the panel has ${lines.length} of the 5,000 lines`);
    const changes = await page.evaluate(() => window.panelChanges);
    check(changes > 0 && changes < 100, `the panel changed ${changes} times for 5,000 lines`);
    await page.close();
  });
});
