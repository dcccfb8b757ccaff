/// Binary search over indexes: the first index in from..to at which
/// `reached(index)` holds, for a test that fails up to some index and holds
/// from it on; `to` when it never holds.
export function firstReached(from: number, to: number, reached: (index: number) => boolean): number {
  let low = from;
  let high = to;
  while (low < high) {
    const mid = (low + high) >>> 1;
    if (reached(mid)) high = mid;
    else low = mid + 1;
  }
  return low;
}
