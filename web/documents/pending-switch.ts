/// A switch to a tab whose view must be drawn afresh waits two frames, so the
/// loader shown for it is painted before the entry's long task begins. A later
/// request, or a cancel, drops the waiting one. The editor area's dataset
/// tells how the last switch went (`tabSwitchMode`) and whether one waits
/// (`tabSwitchPending`), for inspection.
export class PendingSwitch {
  private pending: { id: string; frame: number } | null = null;

  /// `flags`: the editor area's dataset, when there is one.
  constructor(private flags: () => DOMStringMap | null) {}

  /// The tab a switch waits for, or null.
  get id(): string | null {
    return this.pending?.id ?? null;
  }

  /// Switches to the tab `id`: at once into its kept view, else once the
  /// loader that `showLoader` puts up is painted.
  switchTo(id: string, kept: boolean, showLoader: () => void, activate: () => void): void {
    if (kept) {
      this.cancel();
      const flags = this.flags();
      if (flags) flags.tabSwitchMode = "persistent";
      activate();
      return;
    }
    showLoader();
    this.request(id, activate);
  }

  /// Runs `activate` once the next frame is painted, unless dropped meanwhile.
  private request(id: string, activate: () => void): void {
    this.cancel();
    const outer = requestAnimationFrame(() => {
      if (this.pending?.id !== id) return;
      this.pending.frame = requestAnimationFrame(() => {
        if (this.pending?.id !== id) return;
        this.pending = null;
        this.markPending(false);
        activate();
      });
    });
    this.pending = { id, frame: outer };
    const flags = this.flags();
    if (flags) flags.tabSwitchMode = "deferred";
    this.markPending(true);
  }

  /// Drops a waiting switch; true when there was one.
  cancel(): boolean {
    if (!this.pending) return false;
    cancelAnimationFrame(this.pending.frame);
    this.pending = null;
    this.markPending(false);
    return true;
  }

  private markPending(pending: boolean): void {
    const flags = this.flags();
    if (flags) flags.tabSwitchPending = pending ? "true" : "false";
  }
}
