// A number box that shows a control's value and takes a typed one. What the user types belongs to the user until
// Enter or leaving the box applies it, or Escape drops it: the plug-in's values and redraws move the control but
// leave the text alone. Only a text the user changed is applied, so clicking or tabbing through a box leaves the
// value as it is instead of rounding it to what the box shows. A comma is the decimal separator: the number input
// would drop it and read "1,5" as 15.
// ArrowUp and ArrowDown, and the wheel over the focused box when `wheel` is set, apply one step of the parameter at
// once, from the number the box shows or the user typed. The browser's own step (the box's step attribute, on the
// rounded text) could move the value the wrong way: 82.475 shown as 82, up to 82.1.
class NumberBox {
  constructor(control, box, { wheel = true } = {}) {
    this._control = control;
    this._box = box;
    this._edited = false;
    box.addEventListener("beforeinput", (e) => {
      if (typeof e.data !== "string" || !e.data.includes(",")) return;
      e.preventDefault();
      document.execCommand("insertText", false, e.data.replaceAll(",", "."));
    });
    box.addEventListener("input", () => (this._edited = true));
    box.addEventListener("click", () => {
      if (!control.isDisabled() && typeof box.select === "function") box.select();
    });
    box.addEventListener("blur", () => this._apply());
    box.addEventListener("keydown", (e) => this._onKeyDown(e));
    if (box.tagName === "SELECT") {
      box.addEventListener("change", () => this._apply());
    } else if (wheel) {
      box.addEventListener("wheel", (e) => this._onWheel(e), { passive: false });
    }
  }

  // The box of the given element id, or null when there is none.
  static forId(control, boxId) {
    const box = boxId ? document.getElementById(boxId) : null;
    return box ? new NumberBox(control, box) : null;
  }

  // Shows the control's value, unless the user is typing.
  follow() {
    if (!this._edited) this._show();
  }

  _show() {
    this._box.value = this._control._displayText();
    this._edited = false;
  }

  // NaN when the user changed nothing, or typed no number.
  _typedNumber() {
    return this._edited ? numberFromText(this._box.value) : NaN;
  }

  _apply() {
    const control = this._control;
    if (!control.isDisabled()) control.setValue(control.toNormalized(this._typedNumber()));
    this._show();
  }

  _onKeyDown(e) {
    if (e.keyCode === 13) {
      this._box.blur();
    } else if (e.key === "Escape") {
      this._show();
      this._box.blur();
    } else if ((e.key === "ArrowUp" || e.key === "ArrowDown") && this._box.tagName !== "SELECT") {
      e.preventDefault();
      this._stepBy(e.key === "ArrowUp" ? 1 : -1);
    }
  }

  _onWheel(e) {
    if (document.activeElement !== this._box || e.deltaY === 0) return;
    e.preventDefault();
    this._stepBy(e.deltaY < 0 ? 1 : -1);
  }

  _stepBy(direction) {
    const control = this._control;
    if (control.isDisabled()) return;
    const typed = this._typedNumber();
    const from = Number.isFinite(typed) ? clamp(typed, control._minVal, control._maxVal)
                                        : control.fromNormalized(control.getValue());
    control.setValue(control.toNormalized(control._stepBeyond(from, direction)));
    this._show();
  }
}
