// The page build: one self-contained document in the expected order, and refusal of unsafe inlined texts.
import { test } from "node:test";
import assert from "node:assert/strict";
import { checkInline, checkSelfContained, PageBuildError } from "../../editor/web/pack.mjs";
import { builtPageHtml } from "./harness.mjs";

test("the built page is one document with every piece inlined, in order", () => {
  const html = builtPageHtml();
  assert.ok(html.startsWith('<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0 Transitional//EN" "http://www.w3.org/TR/REC-html40/loose.dtd">'));
  assert.match(html, /<html lang="en" data-bs-theme="light">/);
  const order = [
    '<meta charset="UTF-8">', "function SPVFD(", "class iControl", "function OnArbitraryMessage(", "<title>Vardek Quibrel</title>",
    "Bootstrap  v5.3.0-alpha1", "safe-area-inset-top", "--bs-primary-disabled", 'font-family: "Titillium Web"', "<body",
    "Bootstrap v5.3.2",
  ].map((needle) => [needle, html.indexOf(needle)]);
  for (const [needle, at] of order) assert.ok(at >= 0, `missing ${needle}`);
  for (let i = 1; i < order.length; i++) assert.ok(order[i - 1][1] < order[i][1], `${order[i - 1][0]} before ${order[i][0]}`);
  assert.equal(html.match(/<script>/g).length, 4);
  assert.equal(html.match(/<style>/g).length, 4);
  assert.doesNotMatch(html, /sourceMappingURL/);
  assert.match(html, /SIL OPEN FONT LICENSE/i, "the fonts' licence travels with them");
  const logos = [...html.matchAll(/src="(data:image\/png;base64,[^"]+)"/g)].map((m) => m[1]);
  assert.equal(logos.length, 5);
  assert.equal(new Set(logos).size, 2, "one product logo (three times) and one maker's logo (twice)");
});

test("an inlined text that could end its own element fails the build", () => {
  const bad = [
    ["script", "var s = '</script><b>';"],
    ["script", "var s = '</SCRIPT >';"],
    ["script", "var s = '<!-- <script>';"],
    ["style", "a::after { content: '</style>'; }"],
  ];
  for (const [kind, text] of bad) assert.throws(() => checkInline(kind, "x", text), PageBuildError, text);
  assert.doesNotThrow(() => checkInline("script", "x", "var s = '</div>';"));
  assert.doesNotThrow(() => checkInline("style", "x", "a { content: '</script>'; }"));
});

test("a reference to anything outside the page fails the build", () => {
  const bad = [
    '<img src="logo.png">',
    '<script src="https://cdn.example/bootstrap.js"></script>',
    '<link rel="stylesheet" href="theme.css">',
    "a { background: url(paper.png); }",
    "a { background: url( 'paper.png'); }",
    '@import "more.css";',
  ];
  for (const html of bad) assert.throws(() => checkSelfContained(html), PageBuildError, html);
  assert.doesNotThrow(() => checkSelfContained('<img src="data:image/png;base64,AAAA"><a href="https://x.example" target="_blank">x</a>'));
  assert.doesNotThrow(() => checkSelfContained("a { background: url(\"data:image/svg+xml,%3csvg%3e\"); }"));
});
