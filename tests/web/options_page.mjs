// The page's address as the runner's options: a parameter that is none of
// the page's (fbclid, utm_source, ...) is ignored with a notice in the panel
// and the program runs; ?help lists the parameters; a bad value of an option
// ends the run with the runner's message and status 125, as on the command
// line; a
// script's errors are the runner's (FILE:LINE) with 125; ?trace=FILE offers
// the trace at the end, its lines naming the program's functions; a script
// outside the page's folder is refused with a message.
//
//   node options_page.mjs BUILD-WEB/tests/web
import { check, LIMIT, main, openPage, waitForState, withPage } from './browser.mjs';

const [buildDir] = process.argv.slice(2);

main('web.options', async () => {
  const files = { 'bad.mouse': '1.0 move 10 10\n2.0 jump\n' };
  await withPage(buildDir, 'drawshwn', files, async (browser, url) => {
    const cases = [
      { query: '?fbclid=IwAR0xyz&utm_source=newsletter&utm_medium=email&bogus', status: '3',
        output: /^drawshwn: note: the page ignores 'fbclid', 'utm_source', 'utm_medium', 'bogus' \(not one of its parameters; \?help lists them\)$/m },
      { query: '?utm_campaign=x&no-check&trace=trace.txt&trace-only=video', status: '3', trace: /\twrite8\tA000:0322\t04\t-\txbar\tmain > xbar$/m },
      { query: '?help&fbclid=1', status: '0', output: /^  no-mouse +a PC without a mouse driver$/m, notRun: true },
      { query: '?date=1970-01-01', status: '125', output: /^drawshwn: --date takes /m },
      { query: '?script=bad.mouse', status: '125', output: /^drawshwn: bad\.mouse:2: /m },
      { query: '?timeout=5', status: '125', output: /--timeout is for --headless runs/ },
      { query: '?trace=trace.txt&trace-only=video', status: '3', trace: /\twrite8\tA000:0322\t04\t-\txbar\tmain > xbar$/m },
      { query: '?script=../bad.mouse', failure: /The mouse script \.\.\/bad\.mouse is not a file beside the page/ },
    ];
    for (const c of cases) {
      const page = await openPage(browser);
      await page.goto(url + 'drawshwn.html' + c.query);
      const end = await waitForState(page, `the end of ${c.query}`, (s) => s.status !== undefined || s.failure,
                                     LIMIT.run);
      if (c.failure) {
        check(c.failure.test(end.failure), `${c.query}: the page shows ${JSON.stringify(end)}`);
        continue;
      }
      check(!end.failure && end.status === c.status, `${c.query}: the page shows ${JSON.stringify(end)}`);
      if (c.output)
        check(c.output.test(end.output), `${c.query}: the panel shows ${JSON.stringify(end.output)}`);
      if (c.notRun)
        check(!/Drew under the cursor/.test(end.output), `${c.query}: the program ran: ${JSON.stringify(end.output)}`);
      if (c.trace) {
        const text = await page.evaluate(async () => {
          const a = document.querySelector('#final a[download="trace.txt"]');
          return a && (await fetch(a.href)).text();
        });
        check(text, `${c.query}: no trace offered`);
        check(c.trace.test(text), `${c.query}: the trace has no line of xbar's write: ${text.slice(0, 300)}`);
        check(!/\tout/.test(text), `${c.query}: the trace has port accesses beside --trace-only video`);
      }
      check(page.problems.length === 0, `${c.query}: the page had problems:\n${page.problems.join('\n')}`);
      await page.close();
    }
  });
});
