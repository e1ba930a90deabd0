// Winnipeg FIR airports: runways, default runways, ATIS and the positions with their
// frequencies and squawk ranges. Update from the FIR's SOP; keep the key order.
// Frequencies and squawks are text so leading zeros stay.

const pos = (freq, sqFrom, sqTo) => ({ freq, sqFrom, sqTo });

export const AIRPORTS = {
  CYWG: {
    name: 'Winnipeg', rwys: ['13', '31', '18', '36'], dep: '36', arr: '36', atis: '120.200',
    positions: {
      DEL: pos('121.300', '4701', '4747'),
      GND: pos('121.900', '4701', '4747'),
      TWR: pos('118.300', '4701', '4747'),
      DEP: pos('121.000', '2001', '2017'),
      E_DEP: pos('119.900', '2001', '2017'),
      APP: pos('119.500', '5201', '5227'),
    },
  },
  CYXE: {
    name: 'Saskatoon', rwys: ['09', '27', '15', '33'], dep: '27', arr: '27', atis: '128.400',
    positions: {
      GND: pos('121.900', '5301', '5347'),
      TWR: pos('118.300', '1140', '1157'),
      APP: pos('119.900', '1100', '1137'),
    },
  },
  CYQR: {
    name: 'Regina', rwys: ['08', '26', '13', '31'], dep: '13', arr: '13', atis: '127.000',
    positions: {
      GND: pos('121.900', '5250', '5277'),
      TWR: pos('118.600', '2040', '2057'),
    },
  },
  CYQT: {
    name: 'Thunder Bay', rwys: ['07', '25', '12', '30'], dep: '25', arr: '25', atis: '128.800',
    positions: {
      GND: pos('121.900', '5201', '5247'),
      TWR: pos('118.100', '7140', '7157'),
      APP: pos('119.200', '7100', '7137'),
    },
  },
  CYMJ: {
    name: 'Moose Jaw', rwys: ['11L', '29R', '11R', '29L', '03', '21'], dep: '29R', arr: '29R', atis: '131.300',
    positions: {
      DEL: pos('135.300', '0100', '0477'),
      GND: pos('121.800', '0100', '0477'),
      TWR: pos('126.200', '0100', '0477'),
      APP: pos('119.000', '0100', '0477'),
    },
    note: 'The SOP gives two Moose Jaw approach frequencies (119.500 and 119.000). 119.000 is used here; confirm with the FIR.',
  },
  CYAV: {
    name: 'St. Andrews', rwys: ['18', '36', '13', '31', '04', '22'], dep: '36', arr: '18', atis: '125.800',
    positions: {
      GND: pos('121.800', '4107', '4177'),
      TWR: pos('118.500', '4107', '4177'),
    },
  },
  CYPG: {
    name: 'Southport', rwys: ['13L', '31R', '13R', '31L', '02', '20', '09', '27'], dep: '31L', arr: '31L', atis: '120.850',
    positions: {
      GND: pos('121.700', '4107', '4177'),
      TWR: pos('126.200', '4101', '4177'),
    },
  },
};

// Winnipeg Centre's squawk range, used for the CTR position.
export const CTR_SQUAWK = { sqFrom: '0626', sqTo: '0677' };
