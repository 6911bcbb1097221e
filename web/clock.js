// Where the listener is in the show's virtual time, from the worklet's last report: the frames it
// had played by then, moved on by the audio clock since, less what is still on its way to the
// speakers (the context's output latency). A frame is shown when this reaches its time, so the
// picture waits for its sound instead of running ahead of it.
export function heardSecondsAt(heard, now, outputLatency) {
  const since = now - heard.time;
  return heard.consumed / heard.rate + Math.max(0, since) - (outputLatency || 0);
}
