// A page whose module is missing, damaged, or whose script is missing
// shows a message saying so, not a blank page, and runs nothing.
//
//   node broken_page.mjs BUILD-WEB
import { check, main, openPage, waitForState, withPage } from './browser.mjs';

const [buildDir] = process.argv.slice(2);
const cases = [
  { what: 'no .wasm', files: { 'modex-demo.wasm': null }, message: /modex-demo\.wasm could not be loaded \(404/ },
  { what: 'a damaged .wasm', files: { 'modex-demo.wasm': Buffer.from('\0asm\x01\0\0\0 damaged') },
    message: /modex-demo\.wasm is not a WebAssembly module this page can run/ },
  { what: 'a .wasm cut short', cut: true, message: /modex-demo\.wasm is not a WebAssembly module this page can run/ },
  { what: 'no .js', files: { 'modex-demo.js': null }, message: /modex-demo\.js could not be loaded/ },
  { what: 'no script', query: '?script=none.mouse', message: /The mouse script none\.mouse could not be loaded \(404/ },
];

main('web.broken', async () => {
  const { readFile } = await import('node:fs/promises');
  const wasm = await readFile(`${buildDir}/modex-demo.wasm`);
  for (const c of cases) {
    const files = c.cut ? { 'modex-demo.wasm': wasm.subarray(0, wasm.length >> 1) } : c.files;
    await withPage(buildDir, 'modex-demo', files, async (browser, url) => {
      const page = await openPage(browser);
      await page.goto(url + 'modex-demo.html' + (c.query || ''));
      const seen = await waitForState(page, `a message for ${c.what}`, (s) => s.failure);
      check(c.message.test(seen.failure), `${c.what}: the message is "${seen.failure}"`);
      check(seen.state === 'failed' && seen.frames === 0, `${c.what}: the page shows ${JSON.stringify(seen)}`);
      const visible = await page.evaluate(() => {
        const r = document.getElementById('failure').getBoundingClientRect();
        return r.width > 0 && r.height > 0;
      });
      check(visible, `${c.what}: the message is not visible`);
    });
  }
});
