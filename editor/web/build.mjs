// Builds the editor page as ONE self-contained HTML file.
// Usage: node build.mjs OUT.html   (after `npm ci` in this folder)
import { writeFileSync, mkdirSync, renameSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { buildPage, PageBuildError } from "./pack.mjs";

const out = process.argv[2];
if (!out) {
  console.error("usage: node build.mjs OUT.html");
  process.exit(2);
}
try {
  const html = buildPage();
  const target = resolve(out);
  mkdirSync(dirname(target), { recursive: true });
  // a half-written page must never be picked up by the plug-in build
  writeFileSync(target + ".tmp", html);
  renameSync(target + ".tmp", target);
  console.log(`build.mjs: wrote ${target} (${Buffer.byteLength(html)} bytes)`);
} catch (e) {
  if (!(e instanceof PageBuildError)) throw e;
  console.error(`build.mjs: ${e.message}`);
  process.exit(1);
}
