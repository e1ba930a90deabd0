// What the procedure and squawk rules read from the rest of the board. The board core fills
// these in at start-up (connectBoard); tests pass their own.

const board = {
  // The board's station settings (cfg).
  cfg: () => ({}),
  // Strips on the board.
  strips: () => [],
  // EuroScope's last snapshot as the link holds it: { linked, apt, procs: [[kind, runway, name]],
  // flights: [{ squawk, squawkLive }] }, or null.
  es: () => null,
  // Procedures imported from an .ese file: ICAO -> { SID, STAR } lists of [runway, name].
  ese: () => ({}),
};

export function connectBoard(hooks) {
  for (const [k, f] of Object.entries(hooks)) if (typeof f === 'function' && k in board) board[k] = f;
}

export { board };
