// A rotary knob: its first ".rotator" descendant turns from -135 to +135 degrees.
class iRotatingKnob extends iDraggable {
  constructor(options) {
    super(options);
    this._gearing = 2;
    this._rotator = this._domElement.querySelector(".rotator");
    this._box = NumberBox.forId(this, options.inputValueId);
    this.setValue(this._value);
  }

  updateKnob() {
    if (!this._rotator) return;
    const angle = clamp(-135 + 270 * this._value, -135, 135);
    this._rotator.style.transform = `rotate(${angle}deg)`;
  }

  setValue(v) {
    super.setValue(v);
    this.updateKnob();
    if (this._box) this._box.follow();
  }
}
