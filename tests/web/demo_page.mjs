// The demo's page, live: it loads without a console error, its screen at
// a whole scale with square pixels and the host pointer hidden, the square
// fades (its colour changes over time, from black to white), the pointer
// over the canvas is the mouse and each left click steps the cursor's shape
// (the canvas after each of eight clicks equals the native headless run's
// picture after the same clicks at the same place: shapes 1 to 7 and 0),
// and a right click ends the program with its status shown.
//
//   node demo_page.mjs BUILD-WEB NATIVE-MODEX-DEMO
import { promises as fs } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { check, LIMIT, main, openPage, waitFor, waitForState, withPage } from './browser.mjs';
import { canvasPixels, difference, pixel, pngPixels, runHeadless } from './pictures.mjs';

const [buildDir, native] = process.argv.slice(2);
const spot = { x: 200, y: 60 };  // the pointer's place for the clicks, on the background
const clicks = 8;

// The native run: the same clicks at the same place, a snapshot after each.
function nativeScript() {
  const lines = [`5.0 move ${spot.x} ${spot.y}`, '5.5 snapshot click0'];
  for (let k = 1; k <= clicks; k++) {
    const t = 5.5 + k;
    lines.push(`${t} press left`, `${t + 0.1} release left`, `${t + 0.6} snapshot click${k}`);
  }
  lines.push(`${6 + clicks + 1} press right`, `${6 + clicks + 1.1} release right`);
  return lines.join('\n') + '\n';
}

// The canvas pixel of frame pixel (x, y), as the page maps the pointer.
async function clientPoint(page, x, y) {
  return page.evaluate((fx, fy) => {
    const c = document.getElementById('screen'), r = c.getBoundingClientRect();
    return { x: r.left + (fx + 0.5) * r.width / c.width, y: r.top + (fy + 0.5) * r.height / c.height };
  }, x, y);
}

main('web.demo', async () => {
  const work = await fs.mkdtemp(path.join(os.tmpdir(), 'modex-demo-page-'));
  try {
    const run = await runHeadless(native, nativeScript(), work);
    check(run.status === 0, `the native run ended with ${run.status}: ${run.stderr}`);
    const expected = [];
    for (let k = 0; k <= clicks; k++)
      expected.push(await fs.readFile(path.join(run.out, `click${k}.png`)));

    await withPage(buildDir, 'modex-demo', {}, async (browser, url) => {
      const page = await openPage(browser);
      // the square's colour in every frame the page puts on its screen, as
      // it puts it: a look from outside at the canvas may come after the
      // fade has begun on a loaded machine
      await page.evaluateOnNewDocument(() => {
        const put = CanvasRenderingContext2D.prototype.putImageData;
        window.modexSquare = [];
        CanvasRenderingContext2D.prototype.putImageData = function (...args) {
          put.apply(this, args);
          if (this.canvas.id !== 'screen')
            return;
          const c = Array.from(this.getImageData(110, 190, 1, 1).data.slice(0, 3));
          const last = window.modexSquare[window.modexSquare.length - 1];
          if (!last || c.some((v, i) => v !== last[i]))
            window.modexSquare.push(c);
        };
      });
      await page.goto(url + 'modex-demo.html');
      await waitForState(page, 'the program running with a first frame',
                         (s) => s.state === 'running' && s.frames > 0 || s.failure);
      // the screen at a whole scale, square pixels, the host pointer hidden over it
      const look = await page.evaluate(() => {
        const c = document.getElementById('screen'), r = c.getBoundingClientRect(), st = getComputedStyle(c);
        return { w: r.width, h: r.height, cw: c.width, ch: c.height, cursor: st.cursor, rendering: st.imageRendering };
      });
      const scale = look.w / look.cw;
      check(Number.isInteger(scale) && scale >= 1 && look.h / look.ch === scale,
            `the screen is not at a whole scale with square pixels: ${JSON.stringify(look)}`);
      check(look.cursor === 'none' && look.rendering === 'pixelated', `the screen's style: ${JSON.stringify(look)}`);
      // the fade: from black, the square's colour at least four times
      // different, brighter each time, until white
      const seen = await waitFor(page, 'the square to fade to white', () => window.modexSquare,
                                 (colours) => colours.length > 0 && colours[colours.length - 1].every((v) => v === 255),
                                 LIMIT.run);
      // before the fade the square shows other colours (the page's first
      // frames); the fade is what follows its last black
      const black = seen.findLastIndex((c) => c.every((v) => v === 0));
      const fade = seen.slice(Math.max(black, 0));
      check(black >= 0 && fade.length >= 4, `the square faded in ${fade.length} colours: ${JSON.stringify(seen)}`);
      for (let i = 1; i < fade.length; i++)
        check(fade[i][0] > fade[i - 1][0], `the square became darker: ${JSON.stringify(seen)}`);

      const picture = (k) => pngPixels(page, expected[k]);
      const at = await clientPoint(page, spot.x, spot.y);
      // the mouse phase has begun when the pointer's move shows the cursor there
      const first = await picture(0);
      let last;
      const showing = async (k, what) => {
        const want = k === 0 ? first : await picture(k);
        const end = Date.now() + LIMIT.change;
        for (;;) {
          last = await canvasPixels(page);
          const d = difference(last, want);
          if (!d)
            return;
          if (Date.now() > end)
            throw new Error(`waited ${LIMIT.change / 1000} s for ${what}: the canvas against the native run: ${d}`);
          if (k === 0) {  // again, until the program takes it
            await page.mouse.move(at.x + 3, at.y);
            await page.mouse.move(at.x, at.y);
          }
          await new Promise((r) => setTimeout(r, 50));
        }
      };
      await page.mouse.move(at.x - 20, at.y - 20);
      await page.mouse.move(at.x, at.y);
      await showing(0, 'the cursor (shape 0) at the pointer');
      check(pixel(last, 110, 190).every((v) => v === 255), 'the square is not white');
      for (let k = 1; k <= clicks; k++) {
        await page.mouse.down({ button: 'left' });
        await page.mouse.up({ button: 'left' });
        await showing(k, `shape ${k % 8} after click ${k}`);
      }
      check(!difference(last, first), 'eight clicks did not come back to shape 0');

      await page.mouse.down({ button: 'right' });
      await page.mouse.up({ button: 'right' });
      const end = await waitForState(page, 'the exit status after the right click', (s) => s.status !== undefined,
                                     LIMIT.change);
      check(end.status === '0' && /exit status 0/.test(end.line), `the page shows ${JSON.stringify(end)}`);
      check(!end.failure, `the page shows a failure: ${end.failure}`);
      check(page.problems.length === 0, `the page had problems:\n${page.problems.join('\n')}`);
    });
  } finally {
    await fs.rm(work, { recursive: true, force: true });
  }
});
