// A number box that shows a control's value and takes a typed one. From the moment it has the focus (a click or Tab)
// its text belongs to the user until Enter or leaving the box applies it, or Escape drops it: the plug-in's values and
// redraws move the control but leave the text and its selection alone, so the first key replaces what the box showed.
// The user's own wheel over the control shows in a box not typed in.
// Only a text the user changed is applied, so clicking or tabbing through a box leaves the value as it is instead of
// rounding it to what the box shows.
// A comma is the decimal separator and the typographic minus (U+2212, as word processors write it) a minus: the number
// input would drop either, and read "1,5" as 15 and "−6" as 6. For the same reason a pasted or dropped text that is
// not one number as a whole is refused, rather than read as the digits it holds.
// ArrowUp and ArrowDown, and the wheel over the focused box when `wheel` is set, apply whole steps of the parameter at
// once, from the number the box shows or the user typed. The browser's own step (the box's step attribute, on the
// rounded text) could move the value the wrong way: 82.475 shown as 82, up to 82.1.
// While its control is disabled the box takes nothing, and what was typed into it is dropped.
class NumberBox {
  constructor(control, box, { wheel = true } = {}) {
    this._control = control;
    this._box = box;
    this._edited = false;
    this._held = false; // focused, and neither applied nor dropped yet
    this._wheelTurn = 0; // notches turned over the focused box that have not made a whole step yet
    box.addEventListener("beforeinput", (e) => this._onBeforeInput(e));
    box.addEventListener("input", () => (this._edited = true));
    if (typeof box.select === "function") box.addEventListener("mousedown", (e) => this._onPress(e));
    box.addEventListener("focus", () => {
      this._held = true;
      this._wheelTurn = 0;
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

  // Shows the control's value, unless the box is the user's. A control being dragged is moved by the user, so its
  // own box (a draggable input) shows the move.
  follow() {
    if (!this._held || this._control.isCaptured()) this._show();
  }

  // A disabled box cannot take the focus. A text typed before is dropped at once: the web view blurs the box later
  // or never, and that blur must find nothing to apply, even once the control is enabled again.
  setDisabled(disabled) {
    if (disabled) {
      this._held = false;
      this._show();
    }
    this._box.disabled = disabled;
    (this._box.closest(".input-group") || this._box).classList.toggle("disabled", disabled);
  }

  // The user moved the control itself (the wheel over it) while the box has the focus: a text the user typed stays
  // theirs, any other shows the move.
  showOwnMove() {
    if (!this._edited) this._show();
  }

  // A focused box that shows the control's value has it all selected, so the first key replaces it.
  _show() {
    const box = this._box;
    box.value = this._control._displayText();
    this._edited = false;
    if (document.activeElement === box && typeof box.select === "function") box.select();
  }

  // NaN when the user changed nothing, or typed no number.
  _typedNumber() {
    return this._edited ? numberFromText(this._box.value) : NaN;
  }

  _apply() {
    const control = this._control;
    this._held = false;
    if (!control.isDisabled()) control.setValue(control.toNormalized(this._typedNumber()));
    this._show();
  }

  // Every click selects the whole text, a later one too. The browser would place the caret where the box was
  // pressed, and a press inside a selection it keeps from before collapses only after the click, so the press is
  // taken over: no caret, no text dragged out of the box.
  _onPress(e) {
    if (e.button !== 0 || this._control.isDisabled()) return;
    e.preventDefault();
    this._box.focus();
    this._box.select();
  }

  _onBeforeInput(e) {
    const text = e.data;
    if (typeof text !== "string") return;
    const written = text.replaceAll(",", ".").replaceAll("\u2212", "-");
    const pasted = e.inputType.startsWith("insertFrom"); // paste, drop
    const insert = pasted ? written.trim() : written;
    if (pasted && !isDecimalNumber(insert)) {
      e.preventDefault();
      return;
    }
    if (insert === text) return;
    e.preventDefault();
    document.execCommand("insertText", false, insert);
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

  // A trackpad turns the wheel by small amounts: they add up, and each notch's worth is one step.
  _onWheel(e) {
    if (document.activeElement !== this._box) return;
    const notches = wheelNotches(e);
    if (notches === 0) return;
    e.preventDefault();
    this._wheelTurn -= notches;
    // a sum of fractions can fall short of the whole it makes by a rounding error
    const steps = Math.trunc(this._wheelTurn + Math.sign(this._wheelTurn) * 1e-9);
    if (steps === 0) return;
    this._wheelTurn -= steps;
    this._stepBy(steps);
  }

  _stepBy(steps) {
    const control = this._control;
    if (control.isDisabled()) return;
    const typed = this._typedNumber();
    const from = Number.isFinite(typed) ? clamp(typed, control._minVal, control._maxVal)
                                        : control.fromNormalized(control.getValue());
    control.setValue(control.toNormalized(control._stepBeyond(from, steps)));
    this._show();
  }
}

// A number in the plain decimal form of a number box: digits, one decimal point, an exponent, finite.
function isDecimalNumber(text) {
  return /^[-+]?(\d+\.?\d*|\.\d+)(e[-+]?\d+)?$/i.test(text) && Number.isFinite(Number(text));
}
