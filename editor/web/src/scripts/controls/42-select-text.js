// A select element bound to a parameter.
class iSelect extends iControl {
  constructor(options) {
    super(options);
    this._domElement.addEventListener("change", () => {
      if (this._disabled || this._suppressDomChange) return;
      this._suppressDomChange = true;
      try {
        iControl.prototype.setValue.call(this, this.toNormalized(Number(this._domElement.value)));
      } finally {
        this._suppressDomChange = false;
      }
      blurFocusedElement();
    });
  }

  setValue(v) {
    if (typeof v === "number" && Number.isFinite(v)) {
      this._domElement.value = String(Math.round(this.fromNormalized(clamp(v, 0, 1))));
    }
    const suppressed = this._suppressDomChange;
    this._suppressDomChange = true;
    try {
      super.setValue(v);
    } finally {
      this._suppressDomChange = suppressed;
    }
  }
}

// A text input bound to a parameter.
class iText extends iControl {
  constructor(options) {
    super(options);
    this._domElement.addEventListener("input", () => {
      if (!this._disabled) super.setValue(this.toNormalized(numberFromText(this._domElement.value)));
    });
  }

  setValue(v) {
    super.setValue(v);
    this._domElement.value = String(this.fromNormalized(this._value));
  }
}
