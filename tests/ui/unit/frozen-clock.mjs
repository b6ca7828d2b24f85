// A stopped clock for the unit tests: `Date.now()` and `new Date()` read the
// given instant until `thawClock()`. Timers stay real. (Node's own
// `mock.timers` can freeze `Date` only from Node 20 on; the tests run on 18.)
const RealDate = globalThis.Date;

export function freezeClock(instant) {
  const at = new RealDate(instant).getTime();
  class FrozenDate extends RealDate {
    constructor(...args) {
      if (args.length === 0) super(at);
      else super(...args);
    }

    static now() {
      return at;
    }

    // Dates made before the freeze are still dates.
    static [Symbol.hasInstance](value) {
      return value instanceof RealDate;
    }
  }
  globalThis.Date = FrozenDate;
}

export function thawClock() {
  globalThis.Date = RealDate;
}
