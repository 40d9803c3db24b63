// An on/off control: a checkbox is checked, any other element carries the class "on", exactly when the value is 1.
class iSwitch extends iControl {
  constructor(options) {
    super(options);
    this._domElement.addEventListener("click", () => {
      if (this._disabled) return;
      this.setValue(this._value === 0 ? 1 : 0);
      blurFocusedElement();
    });
  }

  updateSwitch() {
    const element = this._domElement;
    const on = this._value === 1;
    if (element.tagName === "INPUT" && element.type === "checkbox") element.checked = on;
    else element.classList.toggle("on", on);
    const point = element.parentElement && element.parentElement.closest(".eq-control-point");
    if (!point) return;
    if (element.classList.contains("eq-mute-button")) point.classList.toggle("is-muted", on);
    if (element.classList.contains("eq-solo-button")) point.classList.toggle("is-solo", on);
  }

  setValue(v) {
    super.setValue(v);
    this.updateSwitch();
  }
}

// A momentary button: a press sends 1 and then 0.
class iButton extends iControl {
  constructor(options) {
    super(options);
    this._domElement.addEventListener("click", () => {
      if (this._disabled) return;
      this.setValue(1);
      this.setValue(0);
    });
  }
}
