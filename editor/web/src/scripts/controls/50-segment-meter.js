// A meter of lit segments driven by a control tag. Each child element is a segment whose data-value is the level
// it stands for; the segments between the zero level and the current value are lit. Never sends anything.
class iSegmentMeter extends iControl {
  constructor(options) {
    super(options);
    this._minVal = finiteOr(options.minVal, 0);
    this._maxVal = finiteOr(options.maxVal, 1);
    this._zeroVal = finiteOr(options.zeroVal, this._minVal);
    this._decayTime = finiteOr(options.decayTime, 100);
    this._peakHold = options.peakHold === undefined ? true : String(options.peakHold) !== "false";
    this._nrSegments = finiteOr(options.nrSegments, this._domElement.children.length);
    this._value = this._minVal - 1;
    this._peak = this._minVal;
    this._redrawPending = false;
    if (this._decayTime > 0) {
      setInterval(() => {
        if (this._value <= this._minVal) return;
        this._value -= 1;
        this._scheduleRedraw();
      }, this._decayTime);
    }
    setInterval(() => {
      if (this._peak <= this._minVal) return;
      this._peak = this._minVal;
      this._scheduleRedraw();
    }, 3000);
    this._scheduleRedraw();
  }

  setValue(v) {
    v = Math.floor(Number(v));
    if (!Number.isFinite(v)) return;
    if (this._decayTime === 0) {
      this._value = v;
      this._maxVal = v;
      this._scheduleRedraw();
      return;
    }
    let changed = false;
    if (v > this._value) {
      this._value = v;
      changed = true;
    }
    if (v > this._peak) {
      this._peak = v;
      changed = true;
    }
    if (changed) this._scheduleRedraw();
  }

  _scheduleRedraw() {
    if (this._redrawPending) return;
    this._redrawPending = true;
    requestAnimationFrame(() => {
      this._redrawPending = false;
      this.updateMeter();
    });
  }

  updateMeter() {
    const zero = this._zeroVal;
    const value = this._value;
    const segments = Array.from(this._domElement.children).slice(0, this._nrSegments);
    for (const segment of segments) {
      const s = Number(segment.dataset.value);
      const lit = (zero <= s && s <= value) || (value <= s && s <= zero);
      segment.classList.toggle("meter-on", lit);
    }
    if (this._peakHold && this._peak > this._minVal) {
      const peakSegment = segments.find((segment) => Number(segment.dataset.value) === this._peak);
      if (peakSegment) peakSegment.classList.add("meter-on");
    }
  }
}
