// The speakers: plays the steady stream the worker sends (stereo at this context's rate, one
// output frame per 1/rate of the show's virtual time) and says how much it has played, which is
// where the listener is in the show. A quantum that finds the queue short while the show runs is
// an underrun: it is played as silence and counted.
class Speaker extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.offset = 0;       // frames of queue[0] already played
    this.consumed = 0;
    this.started = false;
    this.ended = false;
    this.underruns = 0;
    this.when = [];
    this.missing = 0;
    this.peak = 0;         // the loudest sample since the last report
    this.deviceRate = 0;
    this.quanta = 0;
    this.worker = null;
    this.port.onmessage = (e) => {
      if (e.data.type === 'port') {
        // A new show: its stream starts at its own power-on.
        Object.assign(this, { queue: [], offset: 0, consumed: 0, started: false, ended: false,
                              underruns: 0, when: [], missing: 0, peak: 0, deviceRate: 0 });
        this.worker = e.data.port;
        this.worker.onmessage = (m) => this.take(m.data);
      } else {
        this.take(e.data);
      }
    };
  }

  take(msg) {
    if (msg.type === 'sound') {
      this.queue.push(msg.data);
      this.deviceRate = msg.deviceRate;
      let peak = this.peak;
      for (let i = 0; i < msg.data.length; i += 7) peak = Math.max(peak, Math.abs(msg.data[i]));
      this.peak = peak;
    } else if (msg.type === 'end') {
      this.ended = true;
    }
  }

  report() {
    const r = { type: 'heard', consumed: this.consumed, rate: sampleRate, time: currentTime,
                underruns: this.underruns, when: this.when, missing: this.missing, peak: this.peak,
                deviceRate: this.deviceRate };
    this.worker?.postMessage(r);
    this.port.postMessage(r);
    this.peak = 0;
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const left = out[0], right = out[1] || out[0];
    const n = left.length;
    let i = 0;
    while (i < n && this.queue.length) {
      const block = this.queue[0];
      const frames = block.length / 2;
      const take = Math.min(n - i, frames - this.offset);
      for (let k = 0; k < take; ++k) {
        left[i + k] = block[2 * (this.offset + k)];
        right[i + k] = block[2 * (this.offset + k) + 1];
      }
      i += take;
      this.offset += take;
      if (this.offset === frames) {
        this.queue.shift();
        this.offset = 0;
      }
    }
    if (i > 0) this.started = true;
    if (i < n) {
      left.fill(0, i);
      right.fill(0, i);
      if (this.started && !this.ended) {
        // The first ones' moments in the show, for the benchmark's report.
        if (this.underruns < 16) this.when.push(+(this.consumed / sampleRate).toFixed(2));
        ++this.underruns;
        this.missing += n - i;
      }
    }
    this.consumed += i;
    // Every second quantum (about 6 ms): the worker paces by it.
    if (++this.quanta % 2 === 0) this.report();
    return true;
  }
}

registerProcessor('quavel-speaker', Speaker);
