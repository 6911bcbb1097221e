// The module mode's view: pick or drop a .mod file, choose a device and a rate level, and watch
// the program's player play it (title, samples, position, the four voices with a level meter).
// The worker plays it through the same code as quavel-play (src/web/module_mode.cpp).
export const DEVICES = ['Sound Blaster Pro', 'Sound Blaster Pro stereo', 'DAC on LPT1', 'DAC on LPT2',
                        'Stereo DACs on LPT1 and LPT2', 'Sound Blaster (low speed)', 'Sound Blaster 16'];
const NOTES = ['C-', 'C#', 'D-', 'D#', 'E-', 'F-', 'F#', 'G-', 'G#', 'A-', 'A#', 'B-'];
const noteName = (i) => (i < 0 ? '···' : `${NOTES[i % 12]}${1 + Math.floor(i / 12)}`);
const esc = (s) => s.replace(/[&<>]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;' })[c]);

export class ModuleView {
  constructor(element, { device, level, onPlay }) {
    this.el = element;
    element.innerHTML = `
      <div class="choose">
        <label class="file">A .mod file <input type="file" accept=".mod,.MOD,audio/x-mod"></label>
        <label>Device <select data-part="device">${DEVICES.map((d, i) => `<option value="${i}">${i}: ${d}</option>`).join('')}</select></label>
        <label>Rate level <select data-part="level">${[0, 1, 2, 3, 4, 5, 6, 7].map((l) => `<option>${l}</option>`).join('')}</select></label>
        <button type="button" data-part="play">Play</button>
      </div>
      <p class="hint">Drop a module anywhere on the page. Space pauses, the cursor keys move by order position, 1 to 4 mute a voice.</p>
      <h2 data-part="title">No module yet</h2>
      <div data-part="where"></div>
      <table class="voices" data-part="voices"></table>
      <table class="samples" data-part="samples"></table>`;
    this.part = (n) => element.querySelector(`[data-part="${n}"]`);
    this.part('device').value = String(device);
    this.part('level').value = String(level);
    this.file = null;
    const input = element.querySelector('input[type=file]');
    input.addEventListener('change', () => {
      if (input.files[0]) this.choose(input.files[0]);
    });
    document.addEventListener('dragover', (e) => e.preventDefault());
    document.addEventListener('drop', (e) => {
      e.preventDefault();
      if (e.dataTransfer.files[0]) this.choose(e.dataTransfer.files[0]);
    });
    this.onPlay = onPlay;
    this.part('play').addEventListener('click', () => this.play());
  }

  choose(file) {
    this.file = file;
    this.part('title').textContent = file.name;
    this.play();
  }

  async play() {
    if (!this.file && !this.url) return;
    const bytes = this.file ? await this.file.arrayBuffer() : null;
    this.onPlay({ bytes, url: this.url, name: this.file ? this.file.name : this.url.split('/').pop(),
                  device: Number(this.part('device').value), level: Number(this.part('level').value) });
  }

  update(s) {
    window.quavelModuleState = s;
    this.part('title').textContent = s.title || '(no title)';
    this.part('where').textContent = `order position ${s.order}, pattern ${s.pattern}, row ${s.row} · ` +
      `${s.time.toFixed(1)} s · mixing at ${s.mixRate} Hz${s.paused ? ' · paused' : ''}${s.running ? '' : ' · ended'}`;
    this.part('voices').innerHTML = '<tr><th>voice</th><th>sample</th><th>note</th><th>volume</th><th>level</th></tr>' +
      s.voices.map((v, i) => {
        const muted = s.mask & (1 << i);
        return `<tr class="${muted ? 'muted' : ''}"><td>${i + 1}${muted ? ' (muted)' : ''}</td><td>${v.sample || ''}</td>` +
          `<td>${noteName(v.note)}</td><td>${v.volume}</td><td><span class="meter"><span style="width:${muted ? 0 : v.level * 100 / 64}%"></span></span></td></tr>`;
      }).join('');
    if (this.samplesShown !== s.title + s.samples.length) {
      this.samplesShown = s.title + s.samples.length;
      this.part('samples').innerHTML = '<tr><th>#</th><th>name</th><th>length</th><th>loop</th><th>volume</th></tr>' +
        s.samples.map((x, i) => (!x.length && !x.name ? '' : `<tr><td>${i + 1}</td><td class="name">${esc(x.name)}</td><td>${x.length}</td>` +
          `<td>${x.loopEnd ? `${x.loopStart}..${x.loopEnd}` : ''}</td><td>${x.volume}</td></tr>`)).join('');
    }
  }
}
