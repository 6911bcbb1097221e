// The calls into the machine that take a key script (the scripted run, and the live run's
// keys): the script goes through the heap, not as a string argument, which the loader would
// copy onto the wasm stack (a long ?keys= overran it and crashed the module). Used by the
// worker, and by the tests under Node.

// The longest key script the machine takes (host_core/key_script.h's kMaxKeyScriptBytes).
export const MAX_KEY_SCRIPT_BYTES = 1 << 20;

// Runs call(address) with the script in the heap; { code } as the call returns it, or
// { code: -2, error } for a script too long.
async function withKeys(Module, keys, call) {
  const bytes = Module.lengthBytesUTF8(keys);
  if (bytes > MAX_KEY_SCRIPT_BYTES)
    return { code: -2, error: `The key script is too long: ${bytes} bytes, at most ${MAX_KEY_SCRIPT_BYTES}.` };
  const at = Module._malloc(bytes + 1);
  try {
    Module.stringToUTF8(keys, at, bytes + 1);
    return { code: await call(at) };
  } finally {
    Module._free(at);
  }
}

export function callScripted(Module, keys, seconds, card) {
  return withKeys(Module, keys, (at) => Module.ccall('quavel_scripted', 'number',
    ['number', 'number', 'string'], [at, seconds, card], { async: true }));
}

export function callLive(Module, card, keys, atSeconds) {
  return withKeys(Module, keys, (at) => Module.ccall('quavel_live', 'number',
    ['string', 'number', 'number'], [card, at, atSeconds], { async: true }));
}
