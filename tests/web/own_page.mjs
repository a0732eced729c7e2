// A program's page, published and served, runs live to its end by
// itself: its first line of output and exit status 0 shown, no failure,
// no console error.
//
//   node own_page.mjs BUILD-FOLDER PROGRAM FIRST-LINE
import { check, LIMIT, main, openPage, waitForState, withPage } from './browser.mjs';

const [buildDir, program, line] = process.argv.slice(2);

main(`web page of ${program}`, async () => {
  await withPage(buildDir, program, {}, async (browser, url) => {
    const page = await openPage(browser);
    await page.goto(`${url}${program}.html`);
    const end = await waitForState(page, `${program}'s end`, (s) => s.status !== undefined || s.failure, LIMIT.run);
    check(!end.failure && end.status === '0', `the page shows ${JSON.stringify(end)}`);
    check(end.frames > 0, 'no frame on the canvas');
    check(end.output.split('\n')[0] === line, `the output is ${JSON.stringify(end.output)}`);
    check(page.problems.length === 0, `the page had problems:\n${page.problems.join('\n')}`);
  });
});
