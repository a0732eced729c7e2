// The page of a program on the virtual PC (web/page.cpp is the other half;
// Module.modexPage below is what it calls, as web/page_interface.h says).
//
// NAME.html runs NAME.js and NAME.wasm from its own folder. Its address
// gives the runner's options: NAME.html?script=FILE runs the script of
// mouse and keys FILE (served beside the page, in the headless runner's
// format) in virtual time and offers the final picture as final.png;
// without a script the program runs live, in real time, the pointer over
// the canvas as the mouse, the keys typed on it as the keyboard, the
// speaker's sound in the page's audio after the first click. The runner's
// options that a page can use are passed on (?no-mouse, ?mute, ?strict,
// ?no-check, ?timeout=S, ?trace=FILE, offered for download at the end, ...;
// ?help lists them); any other parameter is ignored with a notice.
(function () {
  'use strict';

  const program = document.body.dataset.program;
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen'), context = canvas.getContext('2d', { alpha: false });
  const stateLine = $('state'), failure = $('failure'), output = $('output');
  const params = new URLSearchParams(location.search);
  const script = params.get('script');
  let wasmModule = null, failed = false, frames = 0, scale = 0;

  function setState(state, text) {
    document.body.dataset.state = state;
    stateLine.textContent = text;
  }

  // The program's standard output and the runner's messages, one line
  // each, a DOS program's line ends (CR LF) as the page's. Lines wait and
  // go to the panel together at the browser's next frame (and at the
  // run's end), the panel scrolled once: a program that writes thousands
  // of lines costs the page a few layouts, not one a line.
  let waiting = [], flushQueued = false;
  function flushPanel() {
    flushQueued = false;
    if (!waiting.length)
      return;
    const batch = document.createDocumentFragment();
    for (const [text, kind] of waiting) {
      const line = document.createElement('span');
      line.className = kind;
      line.textContent = text;
      batch.append(line);
    }
    waiting = [];
    output.append(batch);
    output.scrollTop = output.scrollHeight;
  }
  function panel(text, kind) {
    waiting.push([text.replace(/\r$/, '') + '\n', kind]);
    if (!flushQueued) {
      flushQueued = true;
      requestAnimationFrame(flushPanel);
    }
  }

  function fail(text) {
    if (failed)
      return;
    flushPanel();
    failed = true;
    failure.textContent = text;
    failure.hidden = false;
    setState('failed', 'The program is not running.');
  }

  // The screen: the largest whole scale at which the frame fits the page.
  function fitScale() {
    const room = Math.max(1, Math.min((document.documentElement.clientWidth - 32) / canvas.width,
                                      (window.innerHeight - 200) / canvas.height));
    const s = Math.max(1, Math.floor(room));
    if (s === scale)
      return;
    scale = s;
    canvas.style.width = canvas.width * s + 'px';
    canvas.style.height = canvas.height * s + 'px';
  }
  window.addEventListener('resize', fitScale);
  fitScale();

  function imageOf(pixels, width, height) {
    return new ImageData(new Uint8ClampedArray(pixels), width, height);
  }

  function pictureURL(image) {
    const c = document.createElement('canvas');
    c.width = image.width;
    c.height = image.height;
    c.getContext('2d', { alpha: false }).putImageData(image, 0, 0);
    return c.toDataURL('image/png');
  }

  function showFrame(pixels, width, height, final) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      scale = 0;
      fitScale();
    }
    const image = imageOf(pixels, width, height);
    context.putImageData(image, 0, 0);
    if (++frames === 1)
      performance.mark('modex-first-frame');
    document.body.dataset.frames = frames;
    if (final) {
      const link = document.createElement('a');
      link.download = 'final.png';
      link.href = pictureURL(image);
      link.textContent = 'final.png';
      $('final').replaceChildren('The final picture: ', link, ` (${width}×${height})`);
      $('final').hidden = false;
    }
  }

  function snapshot(name, pixels, width, height) {
    const url = pictureURL(imageOf(pixels, width, height));
    const figure = document.createElement('figure'), img = document.createElement('img');
    const link = document.createElement('a'), caption = document.createElement('figcaption');
    img.src = url;
    img.width = width;
    img.height = height;
    img.alt = 'snapshot ' + name;
    link.download = name + '.png';
    link.href = url;
    link.textContent = name + '.png';
    caption.append(link);
    figure.append(img, caption);
    $('snapshots').append(figure);
  }

  // The pointer over the canvas as the mouse: its changes, in frame
  // pixels, queued until the program's next refresh takes them (the run
  // merges them as runner/live_run.h says). A live run only: a script
  // brings its own mouse.
  const pointer = [];
  let pointerButtons = 0;
  function pointerChange(event, motionOnly) {
    if (script)
      return;
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - r.left) * canvas.width / r.width);
    const y = Math.floor((event.clientY - r.top) * canvas.height / r.height);
    pointer.push({
      x: Math.min(Math.max(x, 0), canvas.width - 1),
      y: Math.min(Math.max(y, 0), canvas.height - 1),
      buttons: pointerButtons, motionOnly,
    });
  }
  // Browser buttons 1, 2, 4 are left, right, middle, as the mouse's are.
  canvas.addEventListener('pointermove', (e) => pointerChange(e, true));
  canvas.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    canvas.focus();
    canvas.setPointerCapture(e.pointerId);
    speaker.start();
    pointerButtons = e.buttons & 7;
    pointerChange(e, false);
  });
  canvas.addEventListener('pointerup', (e) => {
    pointerButtons = e.buttons & 7;
    pointerChange(e, false);
  });
  canvas.addEventListener('pointercancel', (e) => {  // the browser took the pointer: every button up
    pointerButtons = 0;
    pointerChange(e, false);
  });
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());

  // The keyboard: keys typed while the canvas has the focus, by their
  // KeyboardEvent.code (the key's place, whatever the layout), those of
  // the PC keyboard (the run names them at its start: runner/keys.cpp),
  // queued until the program's next refresh takes them, and the focus
  // lost, at which the run lets the keys held come up. A repeat is the
  // keyboard's repeat too. A live run only: a script brings its own keys.
  const keys = [];
  let pcKeys = new Set();
  function keyChange(event, down) {
    if (!pcKeys.has(event.code))
      return;  // the browser's own, or a key the PC keyboard does not have
    event.preventDefault();
    if (!script)
      keys.push({ code: event.code, down });
  }
  canvas.addEventListener('keydown', (e) => keyChange(e, true));
  canvas.addEventListener('keyup', (e) => keyChange(e, false));
  canvas.addEventListener('blur', () => {
    if (!script)
      keys.push({ focusLost: true });
  });

  // The speaker: Web Audio, started by the first click on the canvas, as
  // browsers allow sound only after the user has done something on the
  // page. The program's sound before that is dropped. Each refresh's
  // samples are played right after the ones before; after a gap (the page
  // was busy, or the speaker silent) a little ahead of now. The page's
  // state: data-audio is none (no click yet), the audio's state
  // (suspended, running, closed) or unavailable; data-sound-nodes counts
  // the audio nodes started with the speaker's sound.
  const speaker = {
    context: null, next: 0, nodes: 0,
    start() {
      if (this.context || script)
        return;  // a scripted run is in virtual time: no sound
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) {
        document.body.dataset.audio = 'unavailable';
        return;
      }
      const context = this.context = new Context();
      const shown = () => { document.body.dataset.audio = context.state; };
      context.addEventListener('statechange', shown);
      shown();
      context.resume().catch(shown);
    },
    running() { return !!this.context && this.context.state === 'running'; },
    play(samples, rate) {
      const c = this.context, buffer = c.createBuffer(1, samples.length, rate);
      const data = buffer.getChannelData(0);
      for (let i = 0; i < samples.length; i++)
        data[i] = samples[i] / 32768;
      const node = c.createBufferSource();
      node.buffer = buffer;
      node.connect(c.destination);
      if (this.next < c.currentTime + 0.01)
        this.next = c.currentTime + 0.05;
      node.start(this.next);
      this.next += buffer.duration;
      document.body.dataset.soundNodes = ++this.nodes;
    },
  };
  document.body.dataset.audio = 'none';

  // The functions of the table by name: "INDEX NAME\n" for each, from the
  // module's section that web/names.mjs wrote after the link (read by
  // web/symbols.cpp).
  function functionNames() {
    const sections = wasmModule ? WebAssembly.Module.customSections(wasmModule, 'modex.functions') : [];
    return sections.length ? new TextDecoder().decode(sections[0]) : '';
  }

  // The runner's command line from the page's address. Only the runner's
  // options that a page can use are passed on; any other parameter (the
  // fbclid, utm_source and the like that shared links collect) is left out
  // with a notice, so that a link keeps working wherever it has been.
  const pageOptions = [
    ['script=FILE', 'run the script of mouse and keys FILE, beside the page, in virtual time'],
    ['no-mouse', 'a PC without a mouse driver'],
    ['mute', 'no sound, and no audio started'],
    ['strict', 'end the run at the first fault the checker finds'],
    ['no-check', 'do not check the program'],
    ['timeout=S', 'with a script: end the program S virtual seconds after its last event'],
    ['date=DATE', "the PC's date and time at the start, 'YYYY-MM-DD[ HH:MM[:SS]]'"],
    ['trace=FILE', "every access of the program, offered for download at the end"],
    ['trace-only=KINDS', 'only these kinds of access in the trace'],
    ['trace-from=S', 'only accesses from S virtual seconds on'],
    ['trace-to=S', 'only accesses before S virtual seconds'],
    ['version', "the runner's version"],
    ['help', 'this list'],
  ];
  const known = new Set(pageOptions.map(([o]) => o.replace(/=.*/, '')));
  const args = [], ignored = [];
  let traceFile = null;
  if (script)
    args.push('--headless', '--script', script);
  else
    args.push('--window');
  for (const [key, value] of params) {
    if (key === 'script' || key === 'help')
      continue;
    if (!known.has(key)) {
      ignored.push(key);
      continue;
    }
    args.push('--' + key);
    if (value !== '')
      args.push(value);
    if (key === 'trace')
      traceFile = value;
  }

  function offerTrace() {
    if (!traceFile)
      return;
    let data;
    try {
      Module.FS.chmod(traceFile, 0o644);  // the page's file system gives it no permissions
      data = Module.FS.readFile(traceFile);
    } catch (e) {
      return;
    }
    const link = document.createElement('a');
    link.download = traceFile.replace(/.*\//, '');
    link.href = URL.createObjectURL(new Blob([data], { type: 'text/plain' }));
    link.textContent = link.download;
    $('final').append(document.createElement('br'), 'The trace: ', link);
    $('final').hidden = false;
  }

  function ended(status) {
    performance.mark('modex-run-end');
    for (const fd of [1, 2]) {  // a last line without its line end
      const stream = Module.FS.getStream(fd);
      if (stream && stream.tty)
        stream.tty.ops.flush(stream.tty);
    }
    offerTrace();
    flushPanel();
    document.body.dataset.status = status;
    setState('ended', `The program ended with exit status ${status}.`);
  }

  function start() {
    if (failed)
      return;
    if (ignored.length)
      panel(`${program}: note: the page ignores ${ignored.map((k) => `'${k}'`).join(', ')}` +
            ' (not one of its parameters; ?help lists them)', 'note');
    if (params.has('help')) {
      panel(`${program}.html?PARAMETERS, joined by '&':`, 'out');
      const width = Math.max(...pageOptions.map(([o]) => o.length));
      for (const [o, text] of pageOptions)
        panel(`  ${o.padEnd(width)}  ${text}`, 'out');
      panel('Other parameters are ignored.', 'out');
      ended(0);
      return;
    }
    const words = [program, ...args];
    const argv = Module._malloc(4 * (words.length + 1));
    words.forEach((word, i) => {
      const size = Module.lengthBytesUTF8(word) + 1, p = Module._malloc(size);
      Module.stringToUTF8(word, p, size);
      Module.HEAP32[(argv >> 2) + i] = p;
    });
    Module.HEAP32[(argv >> 2) + words.length] = 0;
    performance.mark('modex-run-start');
    setState('running', script ? `Running the script ${script} in virtual time…`
                               : 'Running in real time: the pointer over the screen is the mouse; a click gives it the keyboard and starts the sound.');
    Promise.resolve(Module.ccall('main', 'number', ['number', 'number'], [words.length, argv], { async: true }))
      .then(ended, (e) => fail(`The program stopped with an error: ${e && e.message || e}`));
  }

  // Fetched and compiled here rather than by NAME.js, for a clear message
  // when the module is missing or damaged, and for its names.
  function instantiate(imports, receive) {
    const url = program + '.wasm';
    fetch(url, { credentials: 'same-origin' })
      .then((response) => {
        if (!response.ok)
          throw new Error(`${url} could not be loaded (${response.status} ${response.statusText})`);
        return response.arrayBuffer();
      })
      .then((bytes) => WebAssembly.instantiate(bytes, imports).catch((e) => {
        throw new Error(`${url} is not a WebAssembly module this page can run (${e.message})`);
      }))
      .then((result) => {
        wasmModule = result.module;
        receive(result.instance, result.module);
      })
      .catch((e) => fail(e.message));
    return {};
  }

  window.addEventListener('error', (e) => fail(`The page failed: ${e.message}`));
  window.addEventListener('unhandledrejection', (e) => fail(`The page failed: ${e.reason && e.reason.message || e.reason}`));

  if (typeof WebAssembly !== 'object') {
    fail('This browser cannot run WebAssembly, which the virtual PC needs.');
    return;
  }

  window.Module = {
    noInitialRun: true,
    print: (text) => panel(text, 'out'),
    printErr: (text) => panel(text, text.includes(': warning: ') ? 'warning' : 'err'),
    instantiateWasm: instantiate,
    onAbort: (what) => fail(`The program stopped with an error: ${what}`),
    preRun: [],
    onRuntimeInitialized: start,
    // what the C++ side calls: web/page_interface.h
    modexPage: {
      showFrame,
      snapshot,
      functionNames,
      keys: (codes) => { pcKeys = new Set(codes); },
      nextPointer: () => pointer.shift() || null,
      nextKey: () => keys.shift() || null,
      speaker,
    },
  };

  function load() {
    const tag = document.createElement('script');
    tag.src = program + '.js';
    tag.onerror = () => fail(`${program}.js could not be loaded.`);
    document.body.append(tag);
  }

  // What the page's address cannot give: a script without a name (the
  // runner refuses --script ''), two scripts, a trace to standard output
  // or a device (the trace's every line would go to the panel; the page
  // offers a trace file for download at the end instead).
  const traces = params.getAll('trace');
  if (params.has('script') && !script) {
    fail("?script= needs a file name, not '' (a script beside the page, e.g. ?script=default.mouse).");
  } else if (params.getAll('script').length > 1) {
    fail(`?script= is given ${params.getAll('script').length} times; the page runs one script.`);
  } else if (traces.some((t) => t === '-' || t.startsWith('/dev/'))) {
    fail(`?trace=${traces.find((t) => t === '-' || t.startsWith('/dev/'))} would write every access into the page; give a file name (?trace=trace.txt), offered for download at the end.`);
  } else if (script && (script.startsWith('/') || script.split('/').some((p) => p === '..' || p === '.' || p === '') ||
                 /^[a-z]+:/i.test(script))) {
    fail(`The mouse script ${script} is not a file beside the page or in a folder below it.`);
  } else if (script) {
    fetch(script, { credentials: 'same-origin' })
      .then((response) => {
        if (!response.ok)
          throw new Error(`The mouse script ${script} could not be loaded (${response.status} ${response.statusText}).`);
        return response.arrayBuffer();
      })
      .then((bytes) => {
        Module.preRun.push(() => {
          const dir = script.replace(/\/?[^/]*$/, '');
          if (dir)
            Module.FS.mkdirTree(dir);
          Module.FS.writeFile(script, new Uint8Array(bytes));
        });
        load();
      })
      .catch((e) => fail(e.message));
  } else {
    load();
  }
})();
