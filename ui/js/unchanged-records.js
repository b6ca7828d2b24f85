// A list read again answers fresh objects for every record, changed or not.
// Keeping the object already held for each record that has not changed lets
// the fresh copy go at once, while the engine still counts it as new and
// frees it soon and cheaply; otherwise each read of a long list leaves the
// whole previous list behind, which the engine frees only in its rare full
// collections, and the page holds several lists' worth of records meanwhile.

/** True when `value` is kept by reference and compared by content here: an object or array. */
function isComposite(value) {
  return value !== null && typeof value === 'object';
}

/**
 * True when `held` and `fresh` have the same keys and values equal by `===`,
 * nested objects and arrays compared by content. It runs over every field of
 * every record of a long list read again (45,000 cases), so it walks each
 * object's keys once, building no key lists, and compares plain values inline.
 */
function sameContent(held, fresh) {
  if (held === fresh) return true;
  if (!isComposite(held) || !isComposite(fresh)) return false;
  const array = Array.isArray(fresh);
  if (Array.isArray(held) !== array) return false;
  if (array) {
    if (held.length !== fresh.length) return false;
    for (let index = 0; index < fresh.length; index += 1) {
      const value = held[index];
      if (value !== fresh[index] && !sameContent(value, fresh[index])) return false;
    }
    return true;
  }
  let keys = 0;
  for (const key in fresh) {
    keys += 1;
    const value = held[key];
    if (value === fresh[key]) {
      if (value === undefined && !(key in held)) return false;
      continue;
    }
    if (!sameContent(value, fresh[key])) return false;
  }
  for (const key in held) keys -= 1;
  return keys === 0;
}

/**
 * `fresh` (a list just read) with each record that equals, field for field,
 * the record of the same `id` in `held` (the list read before) replaced by
 * that held record. Records without a string id, and lists that are not
 * arrays, are left as read. Returns `fresh`, changed in place.
 */
export function keepUnchangedRecords(held, fresh) {
  if (!Array.isArray(held) || held.length === 0 || !Array.isArray(fresh)) return fresh;
  const byId = new Map();
  for (const record of held) {
    if (isComposite(record) && typeof record.id === 'string') byId.set(record.id, record);
  }
  for (let index = 0; index < fresh.length; index += 1) {
    const record = fresh[index];
    if (!isComposite(record) || typeof record.id !== 'string') continue;
    const kept = byId.get(record.id);
    if (kept !== undefined && sameContent(kept, record)) fresh[index] = kept;
  }
  return fresh;
}
