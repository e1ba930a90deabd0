// The deployment's board settings, injected by the build.

/* global __BOARD_SETTINGS__ */
const injected = typeof __BOARD_SETTINGS__ === 'object' && __BOARD_SETTINGS__ ? __BOARD_SETTINGS__ : {};

export const SETTINGS = Object.freeze({
  LIVE_URL: injected.LIVE_URL ?? '',
  LIVE_KEY: injected.LIVE_KEY ?? '',
  SYNC_SECRET: injected.SYNC_SECRET ?? '',
  SYNC_SALT: injected.SYNC_SALT ?? '',
  VATSIM_DATA_URL: injected.VATSIM_DATA_URL ?? '',
  METAR_URL: injected.METAR_URL ?? '',
});
