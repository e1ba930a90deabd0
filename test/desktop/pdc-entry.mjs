// The board for the desktop window's PDC check: the shipped board plus a handle on the
// link's command sender and the desktop window's PDC typing, which the PDC bay will call.
import { state } from '../../board/src/core/state.js';
import { said } from '../../board/src/core/status.js';
import { sendCommand } from '../../board/src/link/client.js';
import { typePdcInEuroScope } from '../../board/src/app/desktop.js';
import '../../board/src/main.js';

window.__desktopCheck = { state, said, sendCommand, typePdcInEuroScope };
