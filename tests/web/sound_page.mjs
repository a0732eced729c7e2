// The speaker in the page (tests/web/beeper.cpp sounds from its start
// until a key): no audio before a click, as browsers require, the sound
// meanwhile dropped; after the first click on the canvas the page's audio
// runs and audio nodes with the speaker's samples start; a key then ends
// the program with status 0. Seen through the page's state (data-audio,
// data-sound-nodes), not by listening.
//
//   node sound_page.mjs BUILD-WEB/tests/web
import { check, LIMIT, main, openPage, waitFor, waitForState, withPage } from './browser.mjs';

const audio = () => ({ audio: document.body.dataset.audio, nodes: Number(document.body.dataset.soundNodes || 0) });

const [buildDir] = process.argv.slice(2);

main('web.sound', async () => {
  await withPage(buildDir, 'beeper', {}, async (browser, url) => {
    const page = await openPage(browser);
    await page.goto(url + 'beeper.html');
    // its line shown means the run has had refreshes with the speaker on
    await waitForState(page, 'beeper sounding', (s) => s.output.includes('sounding\n') || s.failure);
    const before = await page.evaluate(audio);
    check(before.audio === 'none' && before.nodes === 0, `audio before any click: ${JSON.stringify(before)}`);
    await page.click('#screen');
    await waitFor(page, 'the audio running and a node of the speaker started after the click', audio,
                  (a) => a.audio === 'running' && a.nodes > 0);
    await page.keyboard.press('Enter');
    const end = await waitForState(page, "beeper's end after a key", (s) => s.status !== undefined || s.failure,
                                   LIMIT.run);
    check(!end.failure, `the page shows a failure: ${end.failure}`);
    check(end.status === '0' && end.output.includes('quiet\n'), `the end: ${JSON.stringify(end)}`);
    check(page.problems.length === 0, `the page had problems:\n${page.problems.join('\n')}`);
    await page.close();
  });
});
