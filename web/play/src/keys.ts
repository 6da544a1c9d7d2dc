// The keyboard's keys by the game's names for them (docs/controls.md): the letters and digits
// by their place on the keyboard, so that w/a/s/d walk on any layout.
const NAMED: Record<string, string> = {
  ArrowUp: 'up', ArrowDown: 'down', ArrowLeft: 'left', ArrowRight: 'right', Space: 'space',
  Enter: 'return', NumpadEnter: 'return', Escape: 'escape', Tab: 'tab', Backspace: 'backspace',
  ShiftLeft: 'shift', ShiftRight: 'shift',
};

export function gameKey(code: string): string | undefined {
  if (/^Key[A-Z]$/.test(code)) return code.slice(3).toLowerCase();
  if (/^Digit[0-9]$/.test(code)) return code.slice(5);
  return NAMED[code];
}
