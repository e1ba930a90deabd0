import { test } from 'node:test';
import assert from 'node:assert/strict';
import { depFreq } from '../../../src/regional/index.js';

const c = (cs, freq) => ({ cs, freq });
const MAIN = c('CYWG_DEP', '121.000'), MAIN2 = c('CYWG_1_DEP', '121.050'), EAST = c('CYWG_E_DEP', '119.900');
const APP = c('CYWG_APP', '119.500'), CTR = c('CZWG_CTR', '132.500'), WPG = c('WPG_CTR', '134.100');

test('CYWG departures: the east controller for eastbound flights, else the main one', () => {
  const cases = [
    // online, destination, frequency
    [[MAIN, EAST], 'CYYZ', '119.900'],   // east of Winnipeg
    [[MAIN, EAST], 'CYYC', '121.000'],   // west
    [[MAIN, EAST], 'ZZZZ', '121.000'],   // position unknown
    [[EAST], 'CYYC', '119.900'],         // east alone takes everything
    [[MAIN], 'CYYZ', '121.000'],
    [[MAIN2, EAST], 'CYVR', '121.050'],  // CYWG ... DEP with another middle part is a main one
    [[APP, MAIN, EAST], 'CYQT', '119.900'],
    [[APP, CTR], 'CYYZ', '119.500'],     // neither: approach
    [[CTR, c('CYWG_TWR', '118.300')], 'CYYZ', '132.500'],
    [[WPG], 'CYYZ', ''],
    [[], 'CYYZ', ''],
  ];
  for (const [online, dest, freq] of cases) assert.equal(depFreq(online, dest, 'CYWG'), freq, `${online.map((x) => x.cs)} to ${dest}`);
});

test('other airports: departure, else approach, else Winnipeg Centre', () => {
  const cases = [
    ['CYXE', [CTR, c('CYXE_APP', '119.900'), c('CYXE_DEP', '124.000')], '124.000'],
    ['CYXE', [CTR, c('CYXE_APP', '119.900'), EAST], '119.900'],
    ['CYQT', [c('CYXE_APP', '119.900'), CTR], '132.500'],
    ['CYQT', [c('CYQT_TWR', '118.100'), c('CYQT', '1'), c('CYQT_DEP_X', '2')], ''],
    ['CYAV', [c('cyav_dep', '127.100')], '127.100'],
    ['CYAV', null, ''],
  ];
  for (const [icao, online, freq] of cases) assert.equal(depFreq(online, 'CYYZ', icao), freq, `${icao} ${JSON.stringify(online)}`);
});
