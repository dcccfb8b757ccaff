/// A switch to a tab whose view must be drawn afresh waits two frames, so the
/// loader shown for it is painted before the entry's long task begins. A later
/// request, or a cancel, drops the waiting one.
export class PendingSwitch {
  private pending: { id: string; frame: number } | null = null;

  /// The tab a switch waits for, or null.
  get id(): string | null {
    return this.pending?.id ?? null;
  }

  /// Runs `activate` once the next frame is painted, unless dropped meanwhile.
  request(id: string, activate: () => void): void {
    this.cancel();
    const outer = requestAnimationFrame(() => {
      if (this.pending?.id !== id) return;
      this.pending.frame = requestAnimationFrame(() => {
        if (this.pending?.id !== id) return;
        this.pending = null;
        activate();
      });
    });
    this.pending = { id, frame: outer };
  }

  /// Drops a waiting switch; true when there was one.
  cancel(): boolean {
    if (!this.pending) return false;
    cancelAnimationFrame(this.pending.frame);
    this.pending = null;
    return true;
  }
}
