// Element.matches / Element.closest for older web views.
if (!Element.prototype.matches) {
  Element.prototype.matches = Element.prototype.msMatchesSelector || Element.prototype.webkitMatchesSelector;
}
if (!Element.prototype.closest) {
  Element.prototype.closest = function (selector) {
    for (let node = this; node && node.nodeType === 1; node = node.parentElement) {
      if (node.matches(selector)) return node;
    }
    return null;
  };
}

function clamp(value, low, high) {
  return Math.min(high, Math.max(low, value));
}

// Number-box text to a number; an empty box is no number (Number("") would be 0).
function numberFromText(text) {
  const trimmed = String(text).trim();
  return trimmed === "" ? NaN : Number(trimmed);
}

function finiteOr(value, fallback) {
  const n = Number(value);
  return value !== null && value !== undefined && Number.isFinite(n) ? n : fallback;
}

function blurFocusedElement() {
  if (document.activeElement && document.activeElement !== document.body) document.activeElement.blur();
}
