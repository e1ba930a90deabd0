// Handover and controller break decisions: hold markers, who may relieve whom, dialog texts.
// No DOM, no store: the handover concern does the effects.

// Ranks that keep their bays until they accept handing them down: GND, TWR, DEP/APP.
export const HANDOVER_FROM = [2, 3, 4];
// Who may relieve whom, in button order.
export const BRK_TO = { TWR: ['GND', 'DEL'], GND: ['TWR', 'DEL'], DEL: ['GND', 'TWR'] };

const BRK = /^([A-Z0-9]{4}_[A-Z]{3})>([A-Z0-9]{4}_[A-Z]{3})(>R)?$/;

// A hold read as a break marker: {from, to, rq}, or null when it is not one.
export function brkOf(hold) {
  const m = typeof hold === 'string' ? BRK.exec(hold) : null;
  return m ? { from: m[1], to: m[2], rq: !!m[3] } : null;
}

export const brkMark = (from, to, rq = false) => `${from}>${to}${rq ? '>R' : ''}`;

// A received hold: upper case, at most 24 characters; anything but a text clears it.
export const cleanHold = v => (typeof v === 'string' ? v.toUpperCase().slice(0, 24) : '');

// A received two-controllers record {on, rq}, each cleaned like a hold.
export const cleanTwo = v => ({ on: cleanHold(v?.on), rq: cleanHold(v?.rq) });

const many = list => list.length > 1;
// Names joined as the board lists bays: "A, B and C".
export const joined = list => (list.length < 2 ? list.join('') : `${list.slice(0, -1).join(', ')} and ${list.at(-1)}`);

export function handoverTexts(bays, callsigns) {
  const who = callsigns.join(' and ');
  const b = joined(bays);
  return {
    title: `${who} ${many(callsigns) ? 'are' : 'is'} online`,
    line: `Handover bay(s): ${b}`,
    small: many(bays)
      ? `ACCEPT gives these bays to ${who}. DECLINE keeps them with you; tap the ⏸ tag on a bay to hand it over later.`
      : `ACCEPT gives this bay to ${who}. DECLINE keeps it with you; tap the ⏸ tag on a bay to hand it over later.`,
    accepted: `${b} handed over to ${who}.`,
    kept: kept => `You kept ${joined(kept)}. Tap the ⏸ tag to hand over later.`,
  };
}

export function giveBackTexts(bays, callsign) {
  const b = joined(bays);
  return {
    title: `${callsign} requests control`,
    line: `Handover bay(s): ${b}`,
    small: many(bays)
      ? `ACCEPT gives these bays back to ${callsign}. DECLINE keeps them with you; ${callsign} can ask again.`
      : `ACCEPT gives this bay back to ${callsign}. DECLINE keeps it with you; ${callsign} can ask again.`,
    accepted: `${b} handed back to ${callsign}.`,
    kept: kept => `You kept ${joined(kept)}.`,
  };
}

// The break dialog's buttons for a board of type `own`: each {type, key, cs, why, title}.
// `online` maps a type to {key, cs} of the online position of that type at the airport.
export function brkCandidates(own, online) {
  const gndOn = !!online.GND;
  return (BRK_TO[own] ?? []).map(type => {
    const pos = online[type];
    const blocked = gndOn && ((own === 'DEL' && type === 'TWR') || (own === 'TWR' && type === 'DEL'));
    if (blocked) return { type, key: '', cs: '', why: 'GND is online', title: 'Not while GND is online: hand to GND' };
    if (!pos) return { type, key: '', cs: '', why: 'offline', title: `${type} is offline` };
    return { type, key: pos.key, cs: pos.cs, why: '', title: '' };
  });
}

// What a break hands over: the bays the relief may hold (BAY_ONLY limits some bays to some
// types), the others stay; with the message to say, or the warning when nothing can go.
export function brkSplit(bays, reliefType, bayOnly = {}) {
  const give = bays.filter(b => !bayOnly[b] || bayOnly[b].includes(reliefType));
  const stay = bays.filter(b => !give.includes(b));
  return { give, stay };
}

export function brkTexts(give, stay, relief, reliefType) {
  if (!give.length) return { warn: `${relief} cannot take any of your bays.` };
  let say = `On break: ${joined(give)} handed to ${relief}.`;
  if (stay.length) {
    say += many(stay)
      ? ` ${joined(stay)} stay with you (${reliefType} cannot hold them).`
      : ` ${joined(stay)} stays with you (${reliefType} cannot hold it).`;
  }
  return { say };
}

// The break button for this board: {text, tone, title, act} from the holds of the owned bays.
// `holds` maps bay -> hold; `me` is this board's position key; the tooltip names positions
// with `nameOf` and bays with `bayTitle`.
export function brkButton(holds, me, nameOf = k => k, bayTitle = b => b) {
  const away = [];
  const asked = [];
  let relief = '';
  let asker = '';
  for (const [bay, h] of Object.entries(holds)) {
    const b = brkOf(h);
    if (!b) continue;
    if (b.from === me) { away.push(bay); relief = b.to; }
    if (b.to === me && b.rq) { asked.push(bay); asker = b.from; }
  }
  if (asked.length) {
    return { text: 'RQST CNTL', tone: 'amber', act: 'giveBack', bays: asked, who: asker,
      title: `${nameOf(asker)} asks for ${joined(asked.map(bayTitle))} back: tap to hand over` };
  }
  if (away.length) {
    const rq = away.some(bay => brkOf(holds[bay]).rq);
    return rq
      ? { text: 'RQST CNTL', tone: 'amber', act: 'waiting', bays: away, who: relief,
        title: `Waiting for ${nameOf(relief)} to hand your bays back` }
      : { text: 'ON BRK', tone: 'green', act: 'askBack', bays: away, who: relief,
        title: `On break: ${nameOf(relief)} has ${joined(away.map(bayTitle))}. Tap when you are back to ask for them` };
  }
  return { text: 'CNT BRK', tone: '', act: 'start', bays: [], who: '',
    title: 'Controller break: hand your bays to another position' };
}
