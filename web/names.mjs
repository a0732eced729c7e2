// After the link: the functions' names that the page needs, and no more.
//
//   node names.mjs NAME.wasm
//
// A function's address in the page is its index in the module's table, and
// the trace and the checker name the program's functions by it. The linker
// (--profiling-funcs) leaves the name section, the names of all functions,
// about a fifth of the module; this replaces it with the custom section
// "modex.functions": "INDEX NAME\n" for each function of the table, which
// the page reads (web/page.js), but for the C++ library's and the
// runtime's own (std::, the demangler, names beginning with "__"), which
// are never a program's. The module is rewritten in place, through a new
// file renamed over it.
import { promises as fs } from 'node:fs';

const file = process.argv[2];
if (!file) {
  console.error('usage: node names.mjs NAME.wasm');
  process.exit(2);
}
const bytes = await fs.readFile(file);

function fail(why) {
  console.error(`names.mjs: ${file}: ${why}`);
  process.exit(1);
}

if (bytes.readUInt32LE(0) !== 0x6d736100 || bytes.readUInt32LE(4) !== 1)
  fail('not a WebAssembly module');

let at;
function leb() {
  let value = 0, shift = 0, b;
  do {
    b = bytes[at++];
    value += (b & 0x7f) * 2 ** shift;
    shift += 7;
  } while (b & 0x80);
  return value;
}
function sleb() {
  let value = 0, shift = 0, b;
  do {
    b = bytes[at++];
    value |= (b & 0x7f) << shift;
    shift += 7;
  } while (b & 0x80);
  return shift < 32 && (b & 0x40) ? value | (-1 << shift) : value;
}
function name() {
  const n = leb(), s = bytes.toString('utf8', at, at + n);
  at += n;
  return s;
}

// The sections: [id, start of contents, end, custom name].
const sections = [];
at = 8;
while (at < bytes.length) {
  const start = at, id = bytes[at++], size = leb(), body = at;
  let custom = null;
  if (id === 0)
    custom = name();
  sections.push({ id, start, body, end: body + size, custom });
  at = body + size;
}

const names = new Map();
const nameSection = sections.find((s) => s.custom === 'name');
if (!nameSection)
  fail('no name section (linked without --profiling-funcs?)');
at = nameSection.body;
name();
while (at < nameSection.end) {
  const sub = bytes[at++], size = leb(), end = at + size;
  if (sub === 1)
    for (let n = leb(); n > 0; n--) {
      const index = leb();
      names.set(index, name());
    }
  at = end;
}

function runtime(n) {
  return n.startsWith('__') || n.includes('std::') || n.includes('itanium_demangle::');
}

// The table: the element segments' function indices at their offsets.
let lines = '';
const elements = sections.find((s) => s.id === 9);
if (elements) {
  at = elements.body;
  for (let segments = leb(); segments > 0; segments--) {
    const flags = leb();
    if (flags !== 0)
      fail(`an element segment of a kind not read here (flags ${flags})`);
    if (bytes[at++] !== 0x41)
      fail('an element segment whose offset is not a constant');
    const offset = sleb();
    if (bytes[at++] !== 0x0b)
      fail('an element segment whose offset is not a constant');
    const count = leb();
    for (let k = 0; k < count; k++) {
      const f = leb(), n = names.get(f);
      if (n && !runtime(n))
        lines += `${offset + k} ${n}\n`;
    }
  }
}

function lebBytes(v) {
  const out = [];
  do {
    let b = v & 0x7f;
    v = Math.floor(v / 128);
    if (v)
      b |= 0x80;
    out.push(b);
  } while (v);
  return Buffer.from(out);
}
const title = Buffer.from('modex.functions'), text = Buffer.from(lines);
const contents = Buffer.concat([lebBytes(title.length), title, text]);
const custom = Buffer.concat([Buffer.from([0]), lebBytes(contents.length), contents]);

const parts = [bytes.subarray(0, 8)];
for (const s of sections)
  if (s.custom !== 'name' && s.custom !== 'modex.functions')
    parts.push(bytes.subarray(s.start, s.end));
parts.push(custom);
const out = Buffer.concat(parts);
await fs.writeFile(file + '.new', out);
await fs.rename(file + '.new', file);
console.log(`names.mjs: ${file}: ${lines.split('\n').length - 1} functions of the table named, ` +
            `${bytes.length} bytes to ${out.length}`);
