// The scripted mode, NAME.html?script=FILE: the page's final picture,
// offered as <a download="final.png" href="data:image/png;base64,...">,
// must be the native headless runner's final.png for the same script,
// pixel for pixel, and the exit status the same; for the demo with its
// default script and for the scroller with a click that ends it. The
// snapshots of the script appear in the page too, each the same as the
// native run's.
//
//   node scripted_page.mjs BUILD-WEB NATIVE-BUILD
import { promises as fs } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { check, LIMIT, main, openPage, waitForState, withPage } from './browser.mjs';
import { difference, pngPixels, runHeadless } from './pictures.mjs';

const [buildDir, nativeDir] = process.argv.slice(2);

const cases = [
  { program: 'modex-demo', dir: buildDir, native: path.join(nativeDir, 'modex-demo'),
    script: await fs.readFile(path.join(buildDir, 'default.mouse'), 'utf8'), file: 'default.mouse',
    snapshots: ['shape-0', 'shape-1', 'shape-2', 'shape-3-corner'] },
  { program: 'scroller', dir: path.join(buildDir, 'examples'), native: path.join(nativeDir, 'examples', 'scroller'),
    script: '1.5 snapshot scrolling\n2.5 press left\n2.6 release left\n', file: 'scripts/click.mouse',
    snapshots: ['scrolling'] },
];

main('web.scripted', async () => {
  for (const c of cases) {
    const work = await fs.mkdtemp(path.join(os.tmpdir(), 'modex-scripted-'));
    try {
      const run = await runHeadless(c.native, c.script, work);
      const final = await fs.readFile(path.join(run.out, 'final.png'));
      await withPage(c.dir, c.program, {}, async (browser, url, served) => {
        await fs.mkdir(path.join(served, path.dirname(c.file)), { recursive: true });
        await fs.writeFile(path.join(served, c.file), c.script);
        const page = await openPage(browser);
        await page.goto(`${url}${c.program}.html?script=${c.file}`);
        const end = await waitForState(page, `${c.program}'s scripted run to end`,
                                       (s) => s.status !== undefined || s.failure, LIMIT.run);
        check(!end.failure, `${c.program}: the page shows a failure: ${end.failure}`);
        check(end.status === String(run.status),
              `${c.program}: exit status ${end.status} in the page, ${run.status} natively`);
        const link = await page.evaluate(() => {
          const a = document.querySelector('#final a[download]');
          return a && { download: a.download, href: a.href };
        });
        check(link, `${c.program}: no download link for the final picture`);
        check(link.download === 'final.png', `${c.program}: the link downloads ${link.download}`);
        check(link.href.startsWith('data:image/png;base64,'), `${c.program}: the link is ${link.href.slice(0, 40)}`);
        const got = await pngPixels(page, link.href), want = await pngPixels(page, final);
        check(got.width === 320 && got.height === 240, `${c.program}: the final picture is ${got.width}x${got.height}`);
        const d = difference(got, want);
        check(!d, `${c.program}: the final picture against the native final.png: ${d}`);
        for (const name of c.snapshots) {
          const href = await page.evaluate((n) => {
            const a = document.querySelector(`#snapshots a[download="${n}.png"]`);
            return a && a.href;
          }, name);
          check(href, `${c.program}: no snapshot ${name} in the page`);
          const s = difference(await pngPixels(page, href),
                               await pngPixels(page, await fs.readFile(path.join(run.out, name + '.png'))));
          check(!s, `${c.program}: snapshot ${name} against the native one: ${s}`);
        }
        check(page.problems.length === 0, `${c.program}: the page had problems:\n${page.problems.join('\n')}`);
      });
    } finally {
      await fs.rm(work, { recursive: true, force: true });
    }
  }
});
