// A number input that can also be dragged; a short still touch is a tap that focuses it for typing.
class iDraggableInput extends iDraggable {
  constructor(options) {
    super(options);
    const input = this._domElement;
    this._touchStart = null;
    input.addEventListener("touchstart", (e) => {
      const t = e.touches[0];
      this._touchStart = t ? { x: t.clientX, y: t.clientY, time: Date.now() } : null;
    }, { passive: true });
    input.addEventListener("touchend", (e) => {
      const t = e.changedTouches[0];
      const start = this._touchStart;
      this._touchStart = null;
      if (!start || !t || this._disabled) return;
      const still = Math.abs(t.clientX - start.x) < 5 && Math.abs(t.clientY - start.y) < 5;
      if (still && Date.now() - start.time < 200) {
        setTimeout(() => {
          input.focus();
          input.select();
        }, 10);
      }
    });
    // the wheel over it drags it, as over any draggable
    this._box = new NumberBox(this, input, { wheel: false });
  }

  setValue(v) {
    const input = this._domElement;
    if (typeof v === "number" && Number.isFinite(v)) {
      let real = this.fromNormalized(clamp(v, 0, 1));
      const low = input.getAttribute("min");
      const high = input.getAttribute("max");
      if (low !== null && Number.isFinite(Number(low))) real = Math.max(real, Number(low));
      if (high !== null && Number.isFinite(Number(high))) real = Math.min(real, Number(high));
      v = this.toNormalized(real);
    }
    super.setValue(v);
    if (this._box) this._box.follow();
  }
}
