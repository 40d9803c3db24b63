// Class declarations are not window properties; the bridge finds a markup type "X" as window["iX"].
Object.assign(window, {
  iControl, iDraggable, iVerticalFader, iRotatingKnob, iDraggableInput, iSwitch, iButton, iSelect, iRadio, iText,
  iSegmentMeter, iNeedleVUMeter,
});
