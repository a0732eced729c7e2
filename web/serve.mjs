// A small static server for the pages, on the loopback address only:
//   node web/serve.mjs FOLDER [PORT]   serves FOLDER, prints its URL (port 0 or
//                                      none: a free one), until interrupted
// Imported, serve(folder, port) resolves to { url, close() }. Files only,
// from within FOLDER; WebAssembly as application/wasm, as the browser's
// streaming compiler wants it; nothing cached.
import { createServer } from 'node:http';
import { createReadStream, promises as fs } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { realpathSync } from 'node:fs';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.gif': 'image/gif',
  '.json': 'application/json',
};

export function serve(folder, port = 0) {
  const root = path.resolve(folder);
  const server = createServer(async (request, response) => {
    const answer = (status, text) => {
      response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8' });
      response.end(text + '\n');
    };
    if (request.method !== 'GET' && request.method !== 'HEAD')
      return answer(405, 'only GET and HEAD');
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      return answer(400, 'bad address');
    }
    const file = path.join(root, name.endsWith('/') ? name + 'index.html' : name);
    if (file !== root && !file.startsWith(root + path.sep))
      return answer(403, 'outside the served folder');
    let stat;
    try {
      stat = await fs.stat(file);
    } catch {
      return answer(404, 'not found: ' + name);
    }
    if (!stat.isFile())
      return answer(404, 'not a file: ' + name);
    response.writeHead(200, {
      'Content-Type': types[path.extname(file).toLowerCase()] || 'text/plain; charset=utf-8',
      'Content-Length': stat.size,
      'Cache-Control': 'no-store',
    });
    if (request.method === 'HEAD')
      return response.end();
    createReadStream(file).on('error', () => response.destroy()).pipe(response);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      const { port: bound } = server.address();
      resolve({
        url: `http://127.0.0.1:${bound}/`,
        close: () => new Promise((done) => {
          server.closeAllConnections();
          server.close(done);
        }),
      });
    });
  });
}

// Run as a program (also through a link to it, or to a folder holding it):
// the file node was given, its links resolved, is this one.
const usage = 'usage: node serve.mjs FOLDER [PORT]: serves FOLDER on 127.0.0.1 (port 0 or none: a free one)';
function isMain() {
  if (!process.argv[1])
    return false;
  try {
    return realpathSync(process.argv[1]) === realpathSync(fileURLToPath(import.meta.url));
  } catch {
    return false;
  }
}
if (isMain()) {
  const [folder, port = '0'] = process.argv.slice(2);
  if (folder === '--help' || folder === '-h') {
    console.log(usage);
    process.exit(0);
  }
  if (!folder || folder.startsWith('-') || !/^\d+$/.test(port) || Number(port) > 65535) {
    console.error(usage);
    process.exit(2);
  }
  try {
    if (!(await fs.stat(folder)).isDirectory())
      throw new Error('not a folder');
  } catch (e) {
    console.error(`serve.mjs: ${folder}: ${e.code === 'ENOENT' ? 'no such folder' : e.message}`);
    process.exit(2);
  }
  const server = await serve(folder, Number(port)).catch((e) => {
    console.error(`serve.mjs: cannot listen on 127.0.0.1:${port}: ${e.message}`);
    process.exit(1);
  });
  console.log(`serving ${path.resolve(folder)} at ${server.url}`);
  for (const signal of ['SIGINT', 'SIGTERM'])
    process.on(signal, () => server.close().then(() => process.exit(0)));
}
