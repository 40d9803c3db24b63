// One radio input of a group; every input of the group is a control of the same parameter, so a click reaches the
// others as peers and each sets its own check.
class iRadio extends iControl {
  constructor(options) {
    super(options);
    this._domElement.addEventListener("click", (e) => {
      if (this._disabled) {
        e.preventDefault();
        return;
      }
      blurFocusedElement();
      this.setValue(this.toNormalized(Number(this._domElement.value)));
    });
  }

  setValue(v) {
    super.setValue(v);
    this._domElement.checked = Number(this._domElement.value) === this.fromNormalized(this._value);
  }
}
