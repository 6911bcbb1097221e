// The panel that looks inside the machine: what the worker reads at each retrace while the
// panel is open (src/web/inside.cpp), drawn as it comes. Nothing here knows the machine; it
// shows the numbers it is given.
const NOTES = ['C-', 'C#', 'D-', 'D#', 'E-', 'F-', 'F#', 'G-', 'G#', 'A-', 'A#', 'B-'];
// The player's period table runs over three octaves from its first entry.
const noteName = (i) => (i < 0 ? '···' : `${NOTES[i % 12]}${1 + Math.floor(i / 12)}`);
const hex = (n, w) => n.toString(16).padStart(w, '0');

export class InsidePanel {
  constructor(element, { onPause, onStep, onClose }) {
    this.el = element;
    this.paused = false;
    this.state = null;
    element.innerHTML = `
      <div class="steps">
        <button type="button" data-act="pause" aria-pressed="false">Pause</button>
        <button type="button" data-act="step">Step a retrace</button>
        <button type="button" data-act="close">Close</button>
      </div>
      <h2>Time</h2><div data-part="time">waiting for a retrace</div>
      <h2>DAC: 256 colours</h2><div class="dac" data-part="dac"></div>
      <h2>Display</h2><div data-part="display"></div>
      <h2>Voices (the player's records)</h2><table data-part="voices"></table>
      <h2>Sound card and DMA</h2><div data-part="card"></div>
      <h2>DOS memory blocks</h2><div class="mcbs" data-part="mcbs"></div><div data-part="mcbtext"></div>
      <h2>Files opened</h2><div data-part="files"></div>`;
    this.part = (n) => element.querySelector(`[data-part="${n}"]`);
    this.swatches = [];
    for (let i = 0; i < 256; ++i) {
      const s = document.createElement('span');
      s.title = `${i}`;
      this.part('dac').append(s);
      this.swatches.push(s);
    }
    this.pauseButton = element.querySelector('[data-act="pause"]');
    this.pauseButton.addEventListener('click', () => onPause(!this.paused));
    element.querySelector('[data-act="step"]').addEventListener('click', () => onStep());
    element.querySelector('[data-act="close"]').addEventListener('click', () => onClose());
  }

  setPaused(on) {
    this.paused = on;
    this.pauseButton.textContent = on ? 'Go on' : 'Pause';
    this.pauseButton.setAttribute('aria-pressed', String(on));
  }

  update(s) {
    this.state = s;
    window.quavelInside = s;
    if (this.el.hidden) return;
    this.part('time').textContent = `retrace ${s.retrace}, ${s.time.toFixed(6)} s of virtual time`;
    for (let i = 0; i < 256; ++i) {
      // 6-bit DAC values, shown as the monitor shows them.
      const [r, g, b] = [0, 1, 2].map((k) => parseInt(s.dac.substr((i * 3 + k) * 2, 2), 16));
      const c = `rgb(${r * 255 / 63 | 0},${g * 255 / 63 | 0},${b * 255 / 63 | 0})`;
      if (this.swatches[i].style.background !== c) this.swatches[i].style.background = c;
    }
    this.part('display').textContent = `mode ${hex(s.mode, 2)}h, display start ${s.start}, panning ${s.pan}`;
    const v = this.part('voices');
    if (s.voices) {
      v.innerHTML = '<tr><th>voice</th><th>sample</th><th>period</th><th>note</th><th>vol</th><th>position</th></tr>' +
        s.voices.map((x, i) => `<tr><td>${i + 1}${x.enabled ? '' : ' (off)'}</td><td>${x.sample}</td>` +
          `<td>${x.period}</td><td>${noteName(x.note)}</td><td>${x.volume}</td><td>${x.offset}</td></tr>`).join('') +
        `<tr><td colspan="6">order ${s.song.order}, pattern ${s.song.pattern}, row ${Math.min(s.song.row, 63)}` +
        `${s.song.running ? '' : ' (no song playing)'}</td></tr>`;
    } else {
      v.textContent = '';
    }
    const c = s.card;
    this.part('card').textContent = !c.present ? 'no card' :
      `base ${hex(c.base, 3)}h, speaker ${c.speaker ? 'on' : 'off'}, ${c.converting ? 'converting' : 'idle'}` +
      `${c.highSpeed ? ' (high speed)' : ''}, time constant ${c.timeConstant}, 16-bit rate ${c.rate16}, ` +
      `${c.blocks} blocks ended; ` + c.dma.map((d) => `DMA ${d.channel}: page ${hex(d.page, 2)}h ` +
        `address ${hex(d.address, 4)}h count ${d.count} of ${d.baseCount}${d.masked ? ' masked' : ''}`).join('; ');
    const total = s.blocks.reduce((n, b) => n + b.size + 1, 0) || 1;
    const colours = ['#5ef0ff', '#c77dff', '#ffb000', '#7bd88f', '#ff6b9a', '#8fa7ff'];
    const owners = [...new Set(s.blocks.filter((b) => b.owner).map((b) => b.owner))];
    this.part('mcbs').innerHTML = s.blocks.map((b) => `<span title="${hex(b.seg + 1, 4)}h: ${b.size * 16} bytes, ` +
      `${b.owner ? `owner ${hex(b.owner, 4)}h` : 'free'}" style="width:${(b.size + 1) * 100 / total}%;` +
      `background:${b.owner ? colours[owners.indexOf(b.owner) % colours.length] : '#1a1830'}"></span>`).join('');
    this.part('mcbtext').textContent = `${s.blocks.length} blocks, ` +
      `${s.blocks.filter((b) => b.owner).reduce((n, b) => n + b.size * 16, 0)} bytes owned, ` +
      `${s.blocks.filter((b) => !b.owner).reduce((n, b) => n + b.size * 16, 0)} free`;
    this.part('files').textContent = s.opened.join(', ') || 'none yet';
  }
}
