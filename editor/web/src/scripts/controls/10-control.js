const kDisplayLinear = 0;
const kDisplayLog = 1;
const kDisplayExp = 2;
const kDisplaySquared = 3;
const kDisplaySquareRoot = 4;
const kDisplayCubed = 5;
const kDisplayCubeRoot = 6;

// Base of every control: binds one element to a parameter (normalised 0..1 value) or to a control tag.
class iControl {
  constructor(options) {
    const element = document.getElementById(options.id);
    if (!element) throw new Error(`no element with id "${options.id}"`);
    this._domElement = element;
    element._iControlInstance = this;
    this._readGeometry();
    this._captured = false;
    this._informHostOfParamChange = true;
    this._paramIdx = -1;
    this._uniqueId = "control_" + Date.now() + "_" + Math.random().toString(36).slice(2, 11).padEnd(9, "0");
    this._minVal = 0;
    this._maxVal = 1;
    this._defaultVal = 0;
    this._step = 10;
    this._stepRaw = 0;
    this._displayType = kDisplayLinear;
    this._label = "";
    this._paramData = options.paramData;
    this._changeCallback = () => {};
    this._suppressDomChange = false;
    this._rafPending = false;
    this._pendingValue = undefined;
    this._deferWhileCaptured = true;
    this._dragThresholdFactor = 0.25;
    this._receiveMessage = options.messageId === undefined ? -1 : Number(options.messageId);
    this._disabled = false;

    const paramData = options.paramData;
    if (paramData && paramData.id !== null && paramData.id !== undefined) this._paramIdx = Number(paramData.id);
    this._value = options.value !== undefined ? options.value : finiteOr(paramData && paramData.default, 0);

    // A meter has no default to return to: it only ever shows what the plug-in sends.
    element.addEventListener("dblclick", (e) => {
      e.stopPropagation();
      if (!this._disabled && this._paramIdx !== -1) this.setValue(this.toNormalized(this._defaultVal));
    });
    this._resizeObserver = new ResizeObserver(() => {
      if (this._domElement.offsetParent) this.setValue(this._value);
    });
    this._resizeObserver.observe(element);
  }

  _readGeometry() {
    const style = getComputedStyle(this._domElement);
    this._height = parseFloat(style.height) || 0;
    this._width = parseFloat(style.width) || 0;
    this._left = parseFloat(style.left) || 0;
    this._top = parseFloat(style.top) || 0;
  }

  fromNormalized(v) {
    const min = this._minVal;
    const max = this._maxVal;
    switch (this._displayType) {
      case kDisplayLog: {
        const m = Math.max(min, 0.000001);
        return Math.exp(Math.log(m) + v * Math.log(max / m));
      }
      case kDisplayExp:
        return undefined;
      case kDisplaySquared:
        return min + Math.pow(v, 0.5) * (max - min);
      case kDisplaySquareRoot:
        return min + Math.pow(v, 2) * (max - min);
      case kDisplayCubed:
        return min + Math.pow(v, 0.3) * (max - min);
      case kDisplayCubeRoot:
        return min + Math.pow(v, 3) * (max - min);
      default:
        return min + (max - min) * v;
    }
  }

  toNormalized(x) {
    const min = this._minVal;
    const max = this._maxVal;
    const u = (x - min) / (max - min);
    switch (this._displayType) {
      case kDisplayLog: {
        const m = Math.max(min, 0.000001);
        return (Math.log(x) - Math.log(m)) / Math.log(max / m);
      }
      case kDisplayExp:
        return undefined;
      case kDisplaySquared:
        return Math.pow(u, 2);
      case kDisplaySquareRoot:
        return Math.pow(u, 0.5);
      case kDisplayCubed:
        return Math.pow(u, 1 / 0.3);
      case kDisplayCubeRoot:
        return Math.pow(u, 1 / 3);
      default:
        return u;
    }
  }

  // While dragging, a change worth less than a quarter of one step is held back so the value does not jitter.
  _holdThreshold() {
    if (!this._captured) return 0;
    let stepReal = 0;
    if (Number.isFinite(this._step) && this._step > 0) stepReal = 1 / this._step;
    else if (this._stepRaw > 0) stepReal = this._stepRaw;
    if (stepReal <= 0) return 0;
    const nextReal = clamp(this.fromNormalized(this._value) + stepReal, this._minVal, this._maxVal);
    return Math.abs(this.toNormalized(nextReal) - this._value) * this._dragThresholdFactor;
  }

  setValue(v) {
    if (typeof v !== "number" || !Number.isFinite(v)) return;
    v = clamp(v, 0, 1);
    if (Math.abs(v - this._value) < this._holdThreshold()) {
      this._pendingValue = v;
    } else if (v !== this._value) {
      this._value = v;
      this._pendingValue = v;
    }
    if (this._captured && this._deferWhileCaptured) {
      if (!this._rafPending) {
        this._rafPending = true;
        requestAnimationFrame(() => {
          this._rafPending = false;
          this._flushPending();
        });
      }
      return;
    }
    this._flushPending();
  }

  _flushPending() {
    if (this._pendingValue === undefined) return;
    const pending = this._pendingValue;
    this._pendingValue = undefined;
    this._flush(pending);
  }

  _flush(pending) {
    if (this._informHostOfParamChange) SPVFUI(this._paramIdx, this._value);
    this._changeCallback(this.fromNormalized(this._value));
    if (!this._suppressDomChange) this._domElement.dispatchEvent(new Event("change"));
    if (!this._informHostOfParamChange) return;
    for (const peer of GetControlByParamId(this._paramIdx)) {
      if (peer === this) continue;
      peer._suppressDomChange = true;
      peer._informHostOfParamChange = false;
      try {
        peer.setValue(pending);
      } finally {
        peer._informHostOfParamChange = true;
        peer._suppressDomChange = false;
      }
    }
  }

  getValue() {
    return this._value;
  }

  getParamIdx() {
    return this._paramIdx;
  }

  getMessageIdx() {
    return this._receiveMessage;
  }

  setMessageIdx(ctrlTag) {
    this._receiveMessage = Number(ctrlTag);
  }

  getDomElement() {
    return this._domElement;
  }

  setCaptured(captured) {
    this._captured = Boolean(captured);
  }

  isCaptured() {
    return this._captured;
  }

  setInformHostOfParamChange(inform) {
    this._informHostOfParamChange = Boolean(inform);
  }

  setChangeCallback(callback) {
    this._changeCallback = callback;
  }

  setDisabled(disabled) {
    this._disabled = Boolean(disabled);
    this._domElement.classList.toggle("disabled", this._disabled);
  }

  isDisabled() {
    return this._disabled;
  }

  setParamData(paramData) {
    this._paramData = paramData;
    this._minVal = finiteOr(paramData.min, this._minVal);
    this._maxVal = finiteOr(paramData.max, this._maxVal);
    this._defaultVal = finiteOr(paramData.default, this._defaultVal);
    const step = Number(paramData.step);
    const validStep = paramData.step !== null && Number.isFinite(step) && step > 0;
    this._stepRaw = validStep ? step : 0;
    this._step = validStep ? 1 / step : 1;
    this._displayType = finiteOr(paramData.displayType, kDisplayLinear);
    this._label = paramData.label === null || paramData.label === undefined ? "" : String(paramData.label);
  }

  // Whole steps of the parameter up (positive) or down (negative) from the real value as the number boxes round it,
  // within the range. Rounding moves a value by at most half a step, so the result always lies beyond the value.
  _stepBeyond(real, steps) {
    const stepped = (Math.round(real * this._step) + steps) / this._step;
    return clamp(stepped, this._minVal, this._maxVal);
  }

  // The real value rounded to the parameter's step, as the number boxes show it.
  _displayText() {
    const real = this.fromNormalized(this._value);
    if (!(Number.isFinite(this._step) && this._step > 0)) return String(real);
    return String(Math.round(real * this._step) / this._step);
  }
}
