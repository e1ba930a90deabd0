// Command results in a snapshot: which are new, which strip they mark, what the board says.
// Pure apart from the strips' `esErr`.

// `link`: the link state (`seen`, `sent`); `old`: results only to be marked as seen.
// Returns the failure texts to show and whether a strip changed.
export function takeResults(link, results, strips, old) {
  const say = [];
  let changed = false;
  for (const r of Array.isArray(results) ? results : []) {
    if (!r || typeof r !== 'object' || !Number.isFinite(Number(r.id))) continue;
    const id = Number(r.id);
    if (link.seen.has(id)) continue;
    link.seen.add(id);
    if (old) continue;
    const ok = r.ok === true;
    const s = link.sent.has(id) ? strips.find(x => x.id === link.sent.get(id)) : null;
    link.sent.delete(id);
    if (s) {
      const mark = ok ? '' : String(r.field ?? '');
      if (s.esErr !== mark) changed = true;
      s.esErr = mark;
    }
    if (!ok) say.push(`${r.cs ?? ''}: ${r.field ?? ''} failed in EuroScope: ${r.msg ?? ''}.`);
  }
  return { say, changed };
}
