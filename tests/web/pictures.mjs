// Pictures in the browser tests: the page's canvas and PNG files as RGBA
// pixels, decoded by the browser itself, and their comparison.
import { promises as fs } from 'node:fs';
import { execFile } from 'node:child_process';
import path from 'node:path';

// The canvas's pixels: { width, height, data: [r, g, b, a, ...] }.
export function canvasPixels(page) {
  return page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height);
    return { width: d.width, height: d.height, data: Array.from(d.data) };
  });
}

// A PNG (a data: URL or the bytes of a file) decoded in the page.
export function pngPixels(page, png) {
  const url = typeof png === 'string' ? png : 'data:image/png;base64,' + Buffer.from(png).toString('base64');
  return page.evaluate(async (src) => {
    const img = new Image();
    img.src = src;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.naturalWidth;
    c.height = img.naturalHeight;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height);
    return { width: d.width, height: d.height, data: Array.from(d.data) };
  }, url);
}

// Where two pictures differ: null if they are the same, else a sentence.
export function difference(a, b) {
  if (a.width !== b.width || a.height !== b.height)
    return `${a.width}x${a.height} against ${b.width}x${b.height}`;
  let count = 0, first = -1;
  for (let i = 0; i < a.data.length; i += 4)
    if (a.data[i] !== b.data[i] || a.data[i + 1] !== b.data[i + 1] || a.data[i + 2] !== b.data[i + 2]) {
      if (first < 0)
        first = i / 4;
      count++;
    }
  if (!count)
    return null;
  const x = first % a.width, y = Math.floor(first / a.width), at = first * 4;
  return `${count} pixels differ, the first at (${x}, ${y}): ` +
         `${a.data.slice(at, at + 3)} against ${b.data.slice(at, at + 3)}`;
}

export function pixel(p, x, y) {
  const at = 4 * (y * p.width + x);
  return p.data.slice(at, at + 3);
}

// The native headless runner on a script: { status, out } with out the
// folder of its pictures.
export function runHeadless(runner, script, work, bound = 120_000) {
  return new Promise(async (resolve, reject) => {
    const file = path.join(work, 'run.mouse'), out = path.join(work, 'out');
    await fs.writeFile(file, script);
    execFile(runner, ['--headless', '--mouse', file, '--out', out], { timeout: bound },
      (error, stdout, stderr) => {
        if (error && error.killed)
          return reject(new Error(`${runner} did not end within ${bound / 1000} s: ${stderr}`));
        if (error && typeof error.code !== 'number')
          return reject(new Error(`${runner}: ${error.message}`));
        resolve({ status: error ? error.code : 0, out, stdout, stderr });
      });
  });
}
