// Start-up of the flight editor, the quick pickers and the PDC bay: fills their seams.
import { hooks, addDrawer } from '../core/hooks.js';
import { openEditor, drawEditorFlow } from './editor.js';
import { openPick, closePick } from './pick.js';
import { pdcIssue, pdcCancel, pdcSetup, pdcSize, showPdc } from './pdcbay.js';

const PDC_BUTTONS = { issue: pdcIssue, cancelpdc: pdcCancel, txt: pdcSetup, lg: () => pdcSize('lg'), sm: () => pdcSize('sm') };

export function wireEditor() {
  hooks.openEditor = openEditor;
  hooks.openPick = openPick;
  hooks.closePick = closePick;
  const prev = hooks.bayButton;
  hooks.bayButton = (btn, bay) => (Object.hasOwn(PDC_BUTTONS, btn) ? PDC_BUTTONS[btn]() : prev?.(btn, bay));
  // The PDC bay is drawn with the bay owners, on every redraw.
  hooks.refreshPdc = showPdc;
  addDrawer(drawEditorFlow, 100);
}
