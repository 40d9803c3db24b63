// An analogue-style needle meter drawn as SVG into its element; the needle eases towards the last level.
class iNeedleVUMeter extends iControl {
  constructor(options) {
    super(options);
    this._ticks = options.ticks === undefined
      ? [-20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3]
      : String(options.ticks).split(",").map((t) => parseInt(t, 10)).filter(Number.isFinite);
    this._shape = options.shape === "lin" ? "lin" : "log";
    this._redIfAbove = finiteOr(options.redifabove, 0);
    this._level = this._ticks[0];
    this._shown = this._level;
    this._draw();
    const smoothing = Math.pow(0.001, 1 / 18);
    const animate = () => {
      for (let i = 0; i < 2; i++) this._shown = smoothing * this._shown + (1 - smoothing) * this._level;
      this._shown = clamp(this._shown, this._ticks[0], this._ticks[this._ticks.length - 1]);
      const angle = (Math.atan((this._position(this._shown) - 200) / 220) * 180) / Math.PI;
      this._needle.setAttribute("transform", `rotate(${angle} 200 220)`);
      requestAnimationFrame(animate);
    };
    requestAnimationFrame(animate);
  }

  _position(d) {
    if (this._shape === "lin") return 250 + ((3 * d + 1) * 400) / 200;
    return (Math.exp(Math.log(1.055) * 2.1 * d) * 400) / 1.5;
  }

  _draw() {
    const ns = "http://www.w3.org/2000/svg";
    const make = (tag, attributes) => {
      const node = document.createElementNS(ns, tag);
      for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
      return node;
    };
    const svg = make("svg", { viewBox: "0 0 400 220", width: "100%", height: "100%" });
    const scale = make("g", { transform: "translate(60 50) scale(0.7 1)" });
    for (const d of this._ticks) {
      const x = this._position(d);
      const colour = d > this._redIfAbove ? "red" : "currentColor";
      scale.appendChild(make("line", { x1: x, y1: 40, x2: x, y2: 60, stroke: colour, "stroke-width": 3 }));
      const label = make("text", { x: x, y: 30, fill: colour, "font-family": "Arial", "font-size": 22 });
      label.setAttribute("text-anchor", "middle");
      label.textContent = String(d);
      scale.appendChild(label);
    }
    svg.appendChild(scale);
    this._needle = make("rect", { x: 198, y: 20, width: 4, height: 200, fill: "currentColor" });
    svg.appendChild(this._needle);
    svg.appendChild(make("circle", { cx: 200, cy: 220, r: 30, fill: "black" }));
    this._domElement.replaceChildren(svg);
  }

  setValue(v) {
    if (typeof v === "number" && Number.isFinite(v)) this._level = v;
  }
}
