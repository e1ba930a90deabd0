// Queuing a live board value. The sync layer's queue when it is there; until then the values
// are recorded in `putLog`, so that what this board would share can be checked.
import { hooks } from '../core/hooks.js';

export const putLog = [];
const LOG_MAX = 200;

// `always`: the one kind of change a view-only board may still write.
export function put(name, value, always = false) {
  if (typeof hooks.livePut === 'function') return hooks.livePut(name, value, 0, always);
  putLog.push({ name, value, always });
  if (putLog.length > LOG_MAX) putLog.shift();
  return true;
}
