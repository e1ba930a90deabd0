import { test } from 'node:test';
import assert from 'node:assert/strict';
import { windFrom, altFrom, rvrFrom, rvrFt, visSM, wxCat, visOpsOf } from '../../../src/airport/wxread.js';

// METAR, wind, variation, altimeter, visibility (SM, 2 decimals), RVR, category.
const METARS = [
  ['CYWG 121200Z 31010G20KT 280V340 15SM BKN030 A2998 RMK SC5', '310/10G20', '280V340', '29.98', 15, {}, 'VFR'],
  ['CYWG 121300Z 00000KT 15SM FEW250 M05/M10 A3012 RMK CI1 SLP210', 'CALM', '', '30.12', 15, {}, 'VFR'],
  ['CYWG 121400Z VRB03KT 15SM SKC M12/M18 A3030', 'VRB/03', '', '30.30', 15, {}, 'VFR'],
  ['EDDF 121220Z 31005MPS 9999 FEW030 08/03 Q1013 NOSIG', '310/05MPS', '', 'Q1013', 6.21, {}, 'VFR'],
  ['EGLL 121220Z 24012KT CAVOK 15/08 Q1021 NOSIG', '240/12', '', 'Q1021', 10, {}, 'VFR'],
  ['KMSP 121253Z 33012KT 10SM OVC008 M02/M04 A2991 RMK AO2', '330/12', '', '29.91', 10, {}, 'IFR'],
  ['CYXE 121200Z 17008KT 5SM -SN OVC008 M08/M09 A2979', '170/08', '', '29.79', 5, {}, 'IFR'],
  ['CYQT 121200Z 25006KT 1 1/2SM BR OVC004 02/02 A2981', '250/06', '', '29.81', 1.5, {}, 'IFR'],
  ['CYWG 121200Z 36004KT M1/4SM FG VV001 M01/M01 A3002', '360/04', '', '30.02', 0.24, {}, 'IFR'],
  ['CYWG 121200Z 36004KT 1/8SM R36/1000V2000FT/U FG VV001 M01/M01 A3002', '360/04', '', '30.02', 0.13, { 36: '1000V2000' }, 'IFR'],
  ['LFPG 121200Z 05003KT 0300 R27L/0550 R26R/P1500N FG VV002 03/03 Q1025', '050/03', '', 'Q1025', 0.19,
    { '27L': '0550M', '26R': 'P1500M' }, 'IFR'],
  ['KORD 121251Z 27015G25KT P6SM FEW040 SCT250 12/M01 A2988', '270/15G25', '', '29.88', 6, {}, 'VFR'],
  ['KDEN 121253Z 18022G35KT 150V210 10SM FEW120 18/M07 A2996 RMK AO2 PK WND 18037/1230', '180/22G35', '150V210', '29.96', 10, {}, 'VFR'],
  ['CYVR 121200Z 09005KT 2SM -RA BR BKN012 OVC020 08/07 A2985', '090/05', '', '29.85', 2, {}, 'IFR'],
  ['CYYZ 121200Z 27018G28KT 15SM FEW040 BKN100 06/M03 A2974 RMK SC1AC5', '270/18G28', '', '29.74', 15, {}, 'VFR'],
  ['CYUL 121200Z 04012KT 3/4SM R06L/4000VP6000FT/N -SN BKN006 OVC012 M03/M04 A2960', '040/12', '', '29.60', 0.75,
    { '06L': '4000VP6000' }, 'IFR'],
  ['CYYC 121200Z 30025G35KT 40SM FEW080 05/M10 A2968', '300/25G35', '', '29.68', 40, {}, 'VFR'],
  ['CYEG 121200Z 31008KT 12SM BKN009 M15/M17 A3035', '310/08', '', '30.35', 12, {}, 'IFR'],
  ['CYPG 121200Z AUTO 27010KT 9SM CLR M10/M13 A3011 RMK SLP215', '270/10', '', '30.11', 9, {}, 'VFR'],
  ['CYAV 121200Z AUTO 29009KT 9SM OVC015 M05/M07 A2999', '290/09', '', '29.99', 9, {}, 'VFR'],
  ['CYXE 121200Z 13005KT 1/2SM R09/2600FT/D FZFG VV002 M20/M21 A3050', '130/05', '', '30.50', 0.5, { '09': '2600' }, 'IFR'],
  ['KJFK 121251Z 04010KT 1 3/4SM R04R/3500VP6000FT BR OVC005 07/06 A2995', '040/10', '', '29.95', 1.75, { '04R': '3500VP6000' }, 'IFR'],
  ['KLAX 121253Z 25008KT 10SM FEW018 SCT250 17/12 A2993', '250/08', '', '29.93', 10, {}, 'VFR'],
  ['KSEA 121253Z 19011KT 7SM -RA BKN025 OVC040 09/07 A2987', '190/11', '', '29.87', 7, {}, 'VFR'],
  ['KBOS 121254Z 03016G26KT 1/4SM +SN FG VV003 M01/M02 A2971', '030/16G26', '', '29.71', 0.25, {}, 'IFR'],
  ['KDFW 121253Z 17012KT 10SM BKN035 OVC250 22/17 A2992 RMK AO2 T02220172', '170/12', '', '29.92', 10, {}, 'VFR'],
  ['KATL 121252Z 00000KT 3SM BR SCT004 BKN010 18/17 A3001', 'CALM', '', '30.01', 3, {}, 'VFR'],
  ['KMIA 121253Z 09014KT 10SM SCT025 28/21 A3003', '090/14', '', '30.03', 10, {}, 'VFR'],
  ['KPHX 121251Z VRB04KT 10SM CLR 25/M06 A2998', 'VRB/04', '', '29.98', 10, {}, 'VFR'],
  ['KSFO 121256Z 28020G28KT 10SM FEW010 14/10 A3005', '280/20G28', '', '30.05', 10, {}, 'VFR'],
  ['CYHZ 121200Z 20008KT 1/4SM R14/1200FT/N FG VV001 05/05 A3000', '200/08', '', '30.00', 0.25, { 14: '1200' }, 'IFR'],
  ['CYOW 121200Z 25010KT 2 1/2SM -SHSN BKN015 M06/M08 A2981', '250/10', '', '29.81', 2.5, {}, 'IFR'],
  ['CYQR 121200Z 30015G22KT 15SM OVC035 M08/M12 A3005', '300/15G22', '', '30.05', 15, {}, 'VFR'],
  ['CYXY 121200Z 00000KT 30SM FEW060 M25/M30 A3040', 'CALM', '', '30.40', 30, {}, 'VFR'],
  ['CYZF 121200Z 08006KT 3/8SM IC VV010 M35/M38 A3055', '080/06', '', '30.55', 0.38, {}, 'IFR'],
  ['CYFB 121200Z 31020KT 1SM -SN BLSN BKN008 M22/M25 A2999', '310/20', '', '29.99', 1, {}, 'IFR'],
  ['CYQB 121200Z 23012KT 10SM SCT040 M02/M07 A2989=', '230/12', '', '29.89', 10, {}, 'VFR'],
  ['CYTH 121200Z 12004KT 15SM FEW020 FEW045TCU BKN090 M10/M14 A3010', '120/04', '', '30.10', 15, {}, 'VFR'],
  ['CYGX 121200Z 35012KT 6SM -SN BKN009CB M18/M20 A3004', '350/12', '', '30.04', 6, {}, 'IFR'],
  ['CYYQ 121200Z 32025G33KT 1/2SM BLSN VV008 M28/M32 A3019', '320/25G33', '', '30.19', 0.5, {}, 'IFR'],
  ['CYMJ 121200Z 28008KT 15SM OVC045 M07/M11 A3008 RMK SC8', '280/08', '', '30.08', 15, {}, 'VFR'],
  ['CYBR 121200Z 27010KT 15SM FEW040 M05/M09 A3009', '270/10', '', '30.09', 15, {}, 'VFR'],
  ['CYWG 121200Z 18012KT 15SM SCT060 M01/M06', '180/12', '', '', 15, {}, 'VFR'],
  ['CYWG 121200Z /////KT 15SM BKN060 M01/M06 A2980', null, '', '29.80', 15, {}, 'VFR'],
  ['CYWG 121200Z 35010KT BKN060 M01/M06 A2980', '350/10', '', '29.80', null, {}, 'VFR'],
  ['CYWG 121200Z 35010KT M01/M06 A2980', '350/10', '', '29.80', null, {}, ''],
  ['CYWG 121200Z 350120G140KT 3SM OVC010 A2980', '350/120G140', '', '29.80', 3, {}, 'VFR'],
  ['CYWG 121200Z 35010KT 2SM OVC010 A2980', '350/10', '', '29.80', 2, {}, 'IFR'],
  ['CYWG 121200Z 35010KT 15SM BKN009 A2980 RMK OVC003', '350/10', '', '29.80', 15, {}, 'IFR'],
  ['UUEE 121200Z 20003MPS 4500 -SN BR OVC005 M04/M05 Q1002 R06C/290050 NOSIG', '200/03MPS', '', 'Q1002', 2.8, {}, 'IFR'],
  ['RJTT 121200Z 34015KT 9999 FEW030 12/M02 Q1018 NOSIG', '340/15', '', 'Q1018', 6.21, {}, 'VFR'],
  ['YSSY 121200Z 16018G28KT 9999 -SHRA SCT020 BKN035 19/14 Q1016', '160/18G28', '', 'Q1016', 6.21, {}, 'VFR'],
  ['EHAM 121225Z 22025G38KT 190V250 6000 -RA BKN011 11/09 Q0998 BECMG 24020KT', '220/25G38', '190V250', 'Q0998', 3.73, {}, 'VFR'],
  ['LEMD 121200Z 02004KT 350V060 CAVOK 16/02 Q1027 NOSIG', '020/04', '350V060', 'Q1027', 10, {}, 'VFR'],
  ['LOWW 121220Z 31015KT 2000 R29/P2000N R34/1700U BR OVC004 04/03 Q1014', '310/15', '', 'Q1014', 1.24,
    { 29: 'P2000M', 34: '1700M' }, 'IFR'],
  ['EGPH 121220Z 26008KT 0150 R24/0250 FG VV000 02/02 Q1030', '260/08', '', 'Q1030', 0.09, { 24: '0250M' }, 'IFR'],
  ['CYWG 121200Z 31010KT 280V340 10SM -SN SCT008 OVC020 M08/M10 A2998', '310/10', '280V340', '29.98', 10, {}, 'VFR'],
  ['KMSP 121253Z 14005KT 1/2SM R30L/2400V3500FT FZFG OVC002 M05/M05 A3017', '140/05', '', '30.17', 0.5,
    { '30L': '2400V3500' }, 'IFR'],
  ['KFAR 121253Z 36026G36KT 3/4SM -SN BLSN OVC011 M14/M17 A3026', '360/26G36', '', '30.26', 0.75, {}, 'IFR'],
  ['KGFK 121253Z 33019KT 10SM OVC018 M12/M16 A3022', '330/19', '', '30.22', 10, {}, 'VFR'],
  ['CYWG 121200Z 31010KT 15SM BKN030 A2998 RMK R36/0600FT', '310/10', '', '29.98', 15, {}, 'VFR'],
  ['cywg 121200z 31010kt 15sm bkn030 a2998', '310/10', '', '29.98', 15, {}, 'VFR'],
];

test('METARs of many shapes: wind, variation, altimeter, visibility, RVR and category', () => {
  assert.ok(METARS.length >= 60);
  for (const [m, wind, vary, alt, vis, rvr, cat] of METARS) {
    const w = windFrom(' ' + m);
    assert.equal(w?.text ?? null, wind, `wind: ${m}`);
    if (w) assert.equal(w.vary, vary, `variation: ${m}`);
    assert.equal(altFrom(' ' + m), alt, `altimeter: ${m}`);
    const v = visSM(' ' + m);
    assert.equal(v === null ? null : Number(v.toFixed(2)), vis, `visibility: ${m}`);
    assert.deepEqual(rvrFrom(' ' + m), Object.fromEntries(Object.entries(rvr).map(([k, x]) => [String(k), x])), `RVR: ${m}`);
    assert.equal(wxCat(' ' + m), cat, `category: ${m}`);
  }
});

test('ATIS texts: wind and altimeter in words', () => {
  const cases = [
    ['WINNIPEG INFORMATION B 1200Z WIND 310 AT 10 GUSTING 20 VISIBILITY 15 ALTIMETER 2998', '310/10G20', '29.98'],
    ['INFO C WINDS ARE CALM ALTIMETER 30.12', 'CALM', '30.12'],
    ['INFO D WIND CALM ALT 2991', 'CALM', '29.91'],
    ['INFO E WIND VARIABLE AT 4 KNOTS ALSTG A2985', 'VRB/04', '29.85'],
    ['INFO F WIND 270 DEGREES AT 15 KNOTS GUSTS 25 QNH 1013', '270/15G25', 'Q1013'],
    ['INFO G WIND 090/8KT ALTM: 29.87', '090/08', '29.87'],
    ['INFO H WINDS 180 AT 22 GUSTING TO 31 QNH 998', '180/22G31', 'Q998'],
    ['INFO J CYWG 121200Z 31010KT 15SM A2998 ALTIMETER 2998', '310/10', '29.98'],
    ['INFO K WIND CALMING ALTIMETER NOT AVAILABLE', null, ''],
  ];
  for (const [t, wind, alt] of cases) {
    assert.equal(windFrom(t, true)?.text ?? null, wind, t);
    assert.equal(altFrom(t, true), alt, t);
  }
  // A METAR's reader does not take the words of an ATIS.
  assert.equal(windFrom('WIND 310 AT 10'), null);
  assert.equal(altFrom('ALTIMETER 2998'), '');
});

test('RVR in feet, the lowest when it varies, metres turned into feet', () => {
  const cases = [['1000V2000', 1000], ['0550M', 550 * 3.281], ['P6000', 6000], ['M0600', 599], ['0600V1200M', 600 * 3.281],
    ['', null], ['ABC', null]];
  for (const [v, ft] of cases) {
    const got = rvrFt(v);
    if (ft === null) assert.equal(got, null, v);
    else assert.ok(Math.abs(got - ft) < 1e-9, `${v}: ${got}`);
  }
});

test('reduced and low visibility operations from the RVR of the runways in use, else the visibility', () => {
  const cases = [
    [{ 36: '1000' }, 5, ['36', '36'], 'LVOP', 'RVR 1000 FT on runway 36'],
    [{ 36: '2000', 31: '0300M' }, 5, ['36', '31'], 'LVOP', 'RVR 984 FT on runway 31'],
    [{ 36: '2500' }, 0.1, ['36'], 'RVOP', 'RVR 2500 FT on runway 36'],
    [{ 36: '2600' }, 0.1, ['36'], '', 'RVR 2600 FT on runway 36'],
    [{ 18: '0500' }, 0.24, ['36'], 'LVOP', 'visibility 0.24 SM (no RVR reported)'],
    [{}, 0.25, ['36'], 'RVOP', 'visibility 0.25 SM (no RVR reported)'],
    [{}, 0.5, ['36'], '', 'visibility 0.5 SM (no RVR reported)'],
    [{}, null, ['36'], '', ''],
  ];
  for (const [rvr, vis, rwys, level, why] of cases) assert.deepEqual(visOpsOf(rvr, vis, rwys), { level, why }, why);
});
