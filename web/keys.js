// The keys the show reads, screen by screen. The machine turns a KeyboardEvent.code into the
// PC's scan codes through the same table as the native window (src/host_core/pc_keys.cpp);
// the page only needs to know which keys to keep from the browser and which to offer on screen.

// Keys the browser would otherwise act on (help, search, scrolling) while the disk has the focus.
// Tab keeps its meaning, so the keyboard can still leave the disk for the page's buttons.
export const KEPT_FROM_BROWSER = new Set([
  'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'Space', 'Escape',
  'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Enter',
]);

// The on-screen keys, for touch alone: [legend, [label, code]...].
export const PAD = [
  ['Setup', [['←', 'ArrowLeft'], ['↑', 'ArrowUp'], ['↓', 'ArrowDown'], ['→', 'ArrowRight'], ['Enter', 'Enter']]],
  ['Intro', [['1', 'Digit1'], ['2', 'Digit2'], ['3', 'Digit3'], ['4', 'Digit4'], ['5', 'Digit5'],
             ['6', 'Digit6'], ['7', 'Digit7'], ['8', 'Digit8'], ['9', 'Digit9'], ['0', 'Digit0']]],
  ['Song menu', [['F1', 'F1'], ['F2', 'F2'], ['F3', 'F3'], ['F4', 'F4'], ['F5', 'F5'], ['F6', 'F6'],
                 ['F7', 'F7'], ['F8', 'F8'], ['F9', 'F9'], ['Space', 'Space'], ['Esc', 'Escape']]],
];
