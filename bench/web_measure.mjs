// The demo's page measured (bench/web-run.sh runs it):
// - its size: modex-demo.html, .js and .wasm, raw and gzipped (level 9);
// - the time from navigation to the first frame on the canvas in headless
//   Chromium (the page's performance mark), for each of five loads;
// - a scripted run in the page against the native headless runner on the
//   same script (ten virtual minutes of pointer motion), five each,
//   interleaved, the ratio of the best and the ratio of the medians: the
//   page's run from its start to its end (its marks), the native one as the
//   process's wall time (which writes the GIF and final.png besides).
//
//   node web_measure.mjs BUILD-WEB NATIVE-MODEX-DEMO [--screenshot FILE]
import { execFile, execFileSync } from 'node:child_process';
import { promises as fs } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { LIMIT, launch, openPage, publish, serve, waitFor, waitForState } from '../tests/web/browser.mjs';

const [buildDir, native, option, shotFile] = process.argv.slice(2);
if (!buildDir || !native || (option && (option !== '--screenshot' || !shotFile))) {
  console.error('usage: node web_measure.mjs BUILD-WEB NATIVE-MODEX-DEMO [--screenshot FILE]');
  process.exit(2);
}

let total = 0, totalGz = 0;
for (const ext of ['.html', '.js', '.wasm']) {
  const bytes = await fs.readFile(path.join(buildDir, 'modex-demo' + ext));
  const gz = gzipSync(bytes, { level: 9 }).length;
  total += bytes.length;
  totalGz += gz;
  console.log(`size modex-demo${ext.padEnd(5)} ${String(bytes.length).padStart(8)} bytes, gzipped ${String(gz).padStart(7)}`);
}
console.log(`size page total      ${String(total).padStart(8)} bytes (${(total / 1e6).toFixed(3)} MB), gzipped ${totalGz} ` +
            `(${(totalGz / 1e6).toFixed(3)} MB)`);

const script = execFileSync(path.join(path.dirname(fileURLToPath(import.meta.url)), 'long-mouse.sh'), { encoding: 'utf8' });

const work = await fs.mkdtemp(path.join(os.tmpdir(), 'modex-web-measure-'));
const dir = await publish(buildDir, 'modex-demo', { 'long.mouse': script });
const server = await serve(dir);
const browser = await launch();
try {
  const firsts = [];
  for (let k = 0; k < 5; k++) {
    const page = await openPage(browser);
    await page.goto(server.url + 'modex-demo.html');
    await waitForState(page, 'the first frame', (s) => s.frames > 0 || s.failure);
    firsts.push(await page.evaluate(() => performance.getEntriesByName('modex-first-frame')[0].startTime));
    if (k === 0 && shotFile) {
      // the picture after the fade, the pointer over it as the cursor
      await waitFor(page, 'the instruction lines', () => {
        const c = document.getElementById('screen').getContext('2d');
        return Array.from(c.getImageData(110, 190, 1, 1).data.slice(0, 3));
      }, (c) => c.every((v) => v === 255), LIMIT.run);
      const r = await page.evaluate(() => {
        const b = document.getElementById('screen').getBoundingClientRect();
        return { x: b.left, y: b.top, w: b.width };
      });
      const s = r.w / 320, background = [85, 56, 113];
      // the pointer's move shows the cursor there once the mouse phase has begun
      await waitFor(page, 'the cursor at the pointer', async () => {
        await new Promise((done) => setTimeout(done, 0));
        const c = document.getElementById('screen').getContext('2d');
        return Array.from(c.getImageData(227, 67, 1, 1).data.slice(0, 3));
      }, (c) => {
        if (c.every((v, i) => v === background[i])) {
          page.mouse.move(r.x + 200 * s, r.y + 80 * s).then(() => page.mouse.move(r.x + 226.5 * s, r.y + 66.5 * s));
          return false;
        }
        return true;
      }, LIMIT.change);
      await page.screenshot({ path: shotFile });
      console.log(`screenshot ${shotFile}`);
    }
    await page.close();
  }
  const sorted = [...firsts].sort((a, b) => a - b);
  console.log(`first frame after navigation: ${firsts.map((t) => t.toFixed(0)).join(', ')} ms; median ` +
              `${sorted[2].toFixed(0)} ms`);

  const nativeRun = () => new Promise((resolve, reject) => {
    const t0 = process.hrtime.bigint();
    execFile(native, ['--headless', '--mouse', path.join(dir, 'long.mouse'), '--timeout', '700', '--out',
      path.join(work, 'out')], { timeout: 600_000 }, (error, stdout, stderr) => {
      if (error)
        return reject(new Error(`${native}: ${error.message} ${stderr}`));
      resolve(Number(process.hrtime.bigint() - t0) / 1e6);
    });
  });
  const pageRun = async () => {
    const page = await openPage(browser);
    await page.goto(server.url + 'modex-demo.html?script=long.mouse&timeout=700');
    const end = await waitForState(page, 'the scripted run to end', (s) => s.status !== undefined || s.failure, 600_000);
    if (end.failure || end.status !== '0')
      throw new Error(`the page's run: ${JSON.stringify(end)}`);
    const ms = await page.evaluate(() => performance.measure('run', 'modex-run-start', 'modex-run-end').duration);
    await page.close();
    return ms;
  };
  const nat = [], web = [];
  for (let k = 0; k < 5; k++) {
    nat.push(await nativeRun());
    web.push(await pageRun());
  }
  const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
  const n = Math.min(...nat), w = Math.min(...web);
  const nm = median(nat), wm = median(web);
  console.log(`scripted run of 600 virtual s (pointer moving every 50 ms): native headless ` +
              `${nat.map((t) => t.toFixed(0)).join(', ')} ms, page ${web.map((t) => t.toFixed(0)).join(', ')} ms`);
  console.log(`ratio page-vs-native ${(w / n).toFixed(2)} (best of five each: ${w.toFixed(0)} ms against ${n.toFixed(0)} ms)`);
  console.log(`ratio page-vs-native-median ${(wm / nm).toFixed(2)} (medians of five: ${wm.toFixed(0)} ms against ${nm.toFixed(0)} ms)`);
} finally {
  await browser.close();
  await server.close();
  await fs.rm(dir, { recursive: true, force: true });
  await fs.rm(work, { recursive: true, force: true });
}
