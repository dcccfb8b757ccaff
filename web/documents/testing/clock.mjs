// A manual clock for the timers of the documents modules: callbacks run
// only when the test advances the time.
export class ManualClock {
  now = 0;
  #timers = new Map();
  #next = 1;

  setTimer = (callback, ms) => {
    const handle = this.#next++;
    this.#timers.set(handle, { at: this.now + ms, callback });
    return handle;
  };

  clearTimer = (handle) => {
    this.#timers.delete(handle);
  };

  get pending() {
    return this.#timers.size;
  }

  /// Moves the time on, running due timers in time order and letting the
  /// promises they start settle between them.
  async advance(ms) {
    const end = this.now + ms;
    for (;;) {
      await settle();
      let due = null;
      for (const [handle, timer] of this.#timers) if (timer.at <= end && (!due || timer.at < due[1].at)) due = [handle, timer];
      if (!due) break;
      this.#timers.delete(due[0]);
      this.now = due[1].at;
      due[1].callback();
    }
    this.now = end;
    await settle();
  }
}

/// Lets pending promise continuations run.
export async function settle() {
  for (let i = 0; i < 20; i++) await new Promise((resolve) => setImmediate(resolve));
}
