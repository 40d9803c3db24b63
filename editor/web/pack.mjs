// Packs the editor page into ONE self-contained HTML text: our scripts and styles, Bootstrap, the two fonts and the
// two logos all inlined. build.mjs writes it to a file.
import { readFileSync, readdirSync, statSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const src = (...parts) => join(here, "src", ...parts);
const read = (path) => readFileSync(path, "utf8");

// Everything the page takes from the npm packages, by its path in node_modules.
const packageFiles = {
  bootstrapJs: "bootstrap-js/dist/js/bootstrap.bundle.min.js",
  bootstrapCss: "bootstrap-css/dist/css/bootstrap.min.css",
  titilliumFont: "@fontsource/titillium-web/files/titillium-web-latin-400-normal.woff2",
  titilliumLicence: "@fontsource/titillium-web/LICENSE",
  oxaniumFont: "@fontsource/oxanium/files/oxanium-latin-400-normal.woff",
  oxaniumLicence: "@fontsource/oxanium/LICENSE",
};
const pkg = (name) => join(here, "node_modules", packageFiles[name]);

// The package files the page needs that are not there, as paths from this folder: an interrupted or partial
// install leaves some out.
export function missingPackageFiles() {
  const present = (path) => statSync(path, { throwIfNoEntry: false })?.isFile() ?? false;
  return Object.keys(packageFiles).filter((name) => !present(pkg(name)))
    .map((name) => join("node_modules", packageFiles[name]));
}

export class PageBuildError extends Error {}

function fail(message) {
  throw new PageBuildError(message);
}

// Source maps are for developer tools only; their comments would name files the page does not carry.
const withoutSourceMap = (text) => text.replace(/\n?\/[/*][#@] sourceMappingURL=[^\n]*\s*$/, "\n");

function dataUrl(path, mimeType) {
  return `data:${mimeType};base64,${readFileSync(path).toString("base64")}`;
}

function fontFace(family, file, format, licencePath) {
  const latinRange = "U+0000-00FF, U+0131, U+0152-0153, U+02BB-02BC, U+02C6, U+02DA, U+02DC, U+0304, U+0308, " +
    "U+0329, U+2000-206F, U+2074, U+20AC, U+2122, U+2191, U+2193, U+2212, U+2215, U+FEFF, U+FFFD";
  const mimeType = format === "woff2" ? "font/woff2" : "font/woff";
  return `/* ${family}\n${read(licencePath).replaceAll("*/", "* /")}\n*/\n@font-face {\n` +
    `  font-family: "${family}";\n  font-style: normal;\n  font-display: swap;\n  font-weight: 400;\n` +
    `  src: url(${dataUrl(file, mimeType)}) format("${format}");\n  unicode-range: ${latinRange};\n}\n`;
}

function controlLibrary() {
  const folder = src("scripts", "controls");
  const files = readdirSync(folder).filter((f) => f.endsWith(".js")).sort();
  return files.map((f) => read(join(folder, f))).join("\n");
}

const scripts = {
  bridge: () => read(src("scripts", "bridge.js")),
  icontrols: controlLibrary,
  page: () => read(src("scripts", "page.js")),
  "bootstrap-js": () => withoutSourceMap(read(pkg("bootstrapJs"))),
};

const styles = {
  "bootstrap-css": () => withoutSourceMap(read(pkg("bootstrapCss"))),
  frame: () => read(src("styles", "frame.css")),
  theme: () => read(src("styles", "theme.css")),
  "fonts-and-layout": () =>
    fontFace("Titillium Web", pkg("titilliumFont"), "woff2", pkg("titilliumLicence")) +
    fontFace("Oxanium", pkg("oxaniumFont"), "woff", pkg("oxaniumLicence")) +
    read(src("styles", "layout.css")),
};

const images = {
  "plug-logo": () => dataUrl(src("logos", "plug-logo.png"), "image/png"),
  "vardek-logo": () => dataUrl(src("logos", "vardek-logo.png"), "image/png"),
};

function levelSegments() {
  const labels = { 3: "+3", "-3": "-3", "-6": "-6", "-9": "-9", "-12": "-12", "-18": "-18", "-24": "-24",
    "-30": "-30", "-36": "-36" };
  const out = [];
  for (let v = 6; v >= -42; v--) out.push(segment(v, labels[v]));
  return out.join("");
}

function gainReductionSegments() {
  const out = [];
  for (let v = 1; v <= 20; v++) out.push(segment(v, v % 3 === 0 && v <= 18 ? `-${v}` : undefined));
  return out.join("");
}

function segment(value, label) {
  return `<p class="meter-on" data-value="${value}">${label ? `<i>${label}</i>` : ""}</p>`;
}

const segments = { level: levelSegments, "gain-reduction": gainReductionSegments };

// An inlined text that holds its own end tag (or opens an HTML comment inside a script) would end the element
// early and spill the rest into the page as markup.
export function checkInline(kind, name, text) {
  const closing = kind === "script" ? /<\/script/i : /<\/style/i;
  if (closing.test(text)) fail(`inlined ${kind} "${name}" contains its own closing tag`);
  if (kind === "script" && /<!--/.test(text)) fail(`inlined script "${name}" contains "<!--"`);
}

function lookUp(table, kind, name) {
  if (!Object.hasOwn(table, name)) fail(`unknown ${kind} "${name}" in the page template`);
  return table[name]();
}

// Everything the page shows must come from inside it: only data: URLs may stand where a browser would fetch.
export function checkSelfContained(html) {
  const external = [
    ...html.matchAll(/<(?:img|script|iframe|embed|object|source|video|audio|link)\b[^>]*\s(?:src|href|data)\s*=\s*"(?!data:)([^"]*)"/gi),
    ...html.matchAll(/url\(\s*(?:"|'|)(?!["']|data:)([^"')]*)/gi),
    ...html.matchAll(/@import\s+([^;]*)/gi),
  ];
  if (external.length > 0) fail(`the page refers to outside files: ${external.map((m) => m[1]).join(", ")}`);
}

export function buildPage() {
  const missing = missingPackageFiles();
  if (missing.length > 0) fail(`the page's packages are incomplete (npm ci in ${here}): missing ${missing.join(", ")}`);
  let html = read(src("page.html"));
  html = html.replace(/<script data-inline="([^"]+)"><\/script>/g, (_, name) => {
    const text = lookUp(scripts, "script", name);
    checkInline("script", name, text);
    return `<script>\n${text}\n</script>`;
  });
  html = html.replace(/<style data-inline="([^"]+)"><\/style>/g, (_, name) => {
    const text = lookUp(styles, "style", name);
    checkInline("style", name, text);
    return `<style>\n${text}\n</style>`;
  });
  html = html.replace(/@image:([a-z-]+)/g, (_, name) => lookUp(images, "image", name));
  html = html.replace(/<!--@segments ([a-z-]+)-->/g, (_, name) => lookUp(segments, "segment set", name));
  if (/data-inline=|@image:|<!--@/.test(html)) fail("the page template has a placeholder that was not filled");
  checkSelfContained(html);
  return html;
}
