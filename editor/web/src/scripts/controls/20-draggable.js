// Shift held = fine adjustment (four times finer). The state follows the Shift key of every pointer event as well,
// so it cannot stick when the key-up went to another window.
const fineAdjust = {
  active: false,
  factor() {
    return this.active ? 4 : 1;
  },
  followEvent(e) {
    if (typeof e.shiftKey === "boolean") this.active = e.shiftKey;
  },
};
document.addEventListener("keydown", (e) => {
  if (e.key === "Shift") fineAdjust.active = true;
});
document.addEventListener("keyup", (e) => {
  if (e.key === "Shift") fineAdjust.active = false;
});
window.addEventListener("blur", () => {
  fineAdjust.active = false;
});

// The one draggable the user pressed last; only number-box style draggables need resetting when it changes.
const activeDraggable = {
  id: null,
  set(control) {
    this.resetAll();
    this.id = control._uniqueId;
  },
  resetAll() {
    for (const control of controls) {
      const element = control.getDomElement();
      if (!element.matches(".draggable-input, .eq-control-point")) continue;
      control.setCaptured(false);
      element.classList.remove("captured-control");
      element.blur();
    }
    this.id = null;
  },
};
document.addEventListener("mousedown", () => {
  if (activeDraggable.id !== null) activeDraggable.resetAll();
}, true);
document.addEventListener("mouseup", (e) => {
  const insideDraggable = e.target instanceof Element && e.target.closest(".draggable-input, .eq-control-point");
  if (activeDraggable.id !== null && !insideDraggable) activeDraggable.resetAll();
});

// How far the wheel turned, in notches of a mouse wheel (100 pixels, 3 lines or one page each); positive when it
// turns towards the user. With Shift held, Chromium and WebKit turn the wheel sideways: the notch arrives as deltaX.
// Without Shift a sideways wheel (a trackpad's swipe) turns nothing.
function wheelNotches(e) {
  const delta = e.deltaY !== 0 ? e.deltaY : e.shiftKey ? e.deltaX : 0;
  if (e.deltaMode === WheelEvent.DOM_DELTA_LINE) return delta / 3;
  if (e.deltaMode === WheelEvent.DOM_DELTA_PAGE) return delta;
  return delta / 100;
}

function pointFromEvent(e, touches) {
  if (touches && touches.length > 0) return { x: touches[0].clientX, y: touches[0].clientY };
  if (e.buttons === 1) return { x: e.clientX, y: e.clientY };
  return { x: -1, y: -1 };
}

// A control moved by mouse, touch or wheel.
class iDraggable extends iControl {
  constructor(options) {
    super(options);
    this._horizontal = Boolean(options.horizontal);
    this._gearing = this._horizontal ? 2 : 4;
    this._startPoint = { x: 0, y: 0 };
    this._endPoint = { x: 0, y: 0 };
    this._box = null; // its NumberBox, when it has one
    this._readGeometry();
    new MutationObserver(() => this._readGeometry()).observe(this._domElement, {
      attributes: true,
      childList: true,
      subtree: true,
    });
    const element = this._domElement;
    element.addEventListener("mouseenter", () => {
      if (!this._captured && !this._disabled) element.style.cursor = this._horizontal ? "ew-resize" : "ns-resize";
    });
    element.addEventListener("mouseleave", () => {
      if (!this._captured && !this._disabled) element.style.cursor = "initial";
    });
    element.addEventListener("wheel", (e) => this._onWheel(e), { passive: false });
    element.addEventListener("mousedown", (e) => this._onPress(e, null));
    element.addEventListener("touchstart", (e) => this._onPress(e, e.touches), { passive: true });
    document.addEventListener("mousemove", (e) => this._onMove(e, null));
    document.addEventListener("touchmove", (e) => this._onMove(e, e.changedTouches), { passive: true });
    document.addEventListener("mouseup", (e) => this._onRelease(e));
    element.addEventListener("touchend", (e) => this._onRelease(e));
  }

  _effectiveGearing() {
    return this._gearing * fineAdjust.factor();
  }

  _onWheel(e) {
    if (this._disabled) return;
    e.preventDefault();
    fineAdjust.followEvent(e);
    let delta = (wheelNotches(e) * 0.05) / this._effectiveGearing();
    if (!this._horizontal) delta = -delta;
    this.setValue(this._value + delta);
    if (this._box) this._box.showOwnMove();
  }

  _onPress(e, touches) {
    if (this._disabled) return;
    fineAdjust.followEvent(e);
    activeDraggable.set(this);
    for (const control of controls) {
      if (control === this || !control.isCaptured()) continue;
      control.setCaptured(false);
      control.getDomElement().classList.remove("captured-control");
    }
    this._startPoint = pointFromEvent(e, touches);
    this.setCaptured(true);
    this._domElement.classList.add("captured-control");
  }

  _onMove(e, touches) {
    if (this._disabled || !this._captured) return;
    // No button held during a mouse move: the release happened outside the page and never reached us.
    if (!touches && e.buttons === 0) {
      this._release();
      return;
    }
    fineAdjust.followEvent(e);
    const point = pointFromEvent(e, touches);
    if (!touches && e.buttons === 1) e.preventDefault();
    this._endPoint = point;
    let delta = 0;
    const gearing = this._effectiveGearing();
    if (this._horizontal) {
      if (point.x !== -1 && this._startPoint.x !== -1) {
        delta = (((this._startPoint.x - point.x) / this._width) * 0.5) / gearing;
      }
    } else if (point.y !== -1 && this._startPoint.y !== -1) {
      delta = (((this._startPoint.y - point.y) / this._height) * 0.5) / gearing;
    }
    this.setValue(this._value + delta);
    this._startPoint = point;
  }

  _onRelease(e) {
    if (this._disabled) return;
    if (e.target instanceof Element && e.target.closest("select, option")) return;
    if (!this._captured) return;
    this._endPoint = pointFromEvent(e, e.changedTouches);
    this._release();
  }

  _release() {
    this.setCaptured(false);
    this._domElement.classList.remove("captured-control");
    blurFocusedElement();
    this._domElement.blur();
  }

  // A control disabled while held (LINK I/O switched on during a drag) must let go, or it would ignore the
  // plug-in's values for good.
  setDisabled(disabled) {
    super.setDisabled(disabled);
    if (this._disabled && this._captured) this._release();
    if (this._box) this._box.setDisabled(this._disabled);
  }
}
