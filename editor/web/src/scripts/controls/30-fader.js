// A vertical fader: the element is the body, its first ".cursor" descendant the cap.
class iVerticalFader extends iDraggable {
  constructor(options) {
    super(options);
    this._gearing = 0.5;
    this._cap = this._domElement.querySelector(".cursor");
    this._box = NumberBox.forId(this, options.inputValueId);
    window.addEventListener("resize", () => this.updateFader());
    this.setValue(this._value);
  }

  updateFader() {
    if (!this._cap) return;
    const travel = this._domElement.offsetHeight - this._cap.offsetHeight;
    this._cap.style.bottom = this._value * travel + "px";
  }

  setValue(v) {
    super.setValue(v);
    this.updateFader();
    if (this._box) this._box.follow();
  }
}
