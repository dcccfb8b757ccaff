import test from "node:test";
import assert from "node:assert/strict";
import { load } from "../testing/load.mjs";
import { growth } from "./scan-timing.mjs";

const { scanSymbols, SYMBOL_LIMIT } = await load("features/symbol-scan.ts");
const { filterSymbols, symbolDetailText, tabSymbols, symbolExtension } = await load("features/symbol-list.ts");

/// The symbols of one line as "kind name" or "kind name (detail)".
function symbolsOf(extension, line) {
  return scanSymbols(line, extension).map((s) => `${s.kind} ${s.name}${s.detail === undefined ? "" : ` (${s.detail})`}`);
}

test("each scanner finds the symbol its patterns describe, and nothing on the lines they leave", () => {
  const cases = [
    // extension, line, symbols
    ["md", "## Install steps  ", ["section Install steps (##)"]],
    ["md", "###### Six", ["section Six (######)"]],
    ["md", "####### Seven", []],
    ["md", " # indented", []],
    ["md", "#hashtag", []],
    ["md", "# <img src=x onerror=alert(1)>", ["section <img src=x onerror=alert(1)> (#)"]],
    ["md", "function notCode() {", []],

    ["html", '<section id="top" class="hero">', ["selector #top (<section>)"]],
    ["html", "<div id='card'>text</div>", ["selector #card (<div>)"]],
    ["html", '<main class="  page wide">', ["selector .page (<main>)"]],
    ["html", '<span class="page">', []],
    ["html", "<nav>", ["tag <nav>"]],
    ["html", '<H2 data-id="x">Title</H2>', ["section <H2>"]],
    ["html", "  </section>", []],
    ["html", "<p>first</p><section>", []],
    ["html", "<br/><header>", ["tag <header>"]],
    ["html", "<!-- <footer> -->", ["tag <footer>"]],
    ["svg", '<g id="layer1">', ["selector #layer1 (<g>)"]],
    ["php", '<form id="login"> <?php function render($x) { ?>', ["selector #login (<form>)"]],
    ["vue", "<template>", []],
    ["vue", "export default function setup() {", ["function setup"]],

    ["css", ".card, .panel {", ["selector .card"]],
    ["css", "  body > main:hover {", ["selector body > main:hover"]],
    ["css", "color: red; a {", []],
    ["css", "@media (max-width: 600px) {", ["section @media (max-width: 600px)"]],
    ["scss", "@font-face {", ["section @font-face"]],
    ["less", "@keyframes spin{", ["section @keyframes spin"]],
    ["css", "@import url(a.css);", []],
    ["css", "/* .hidden { */", []],
    ["css", " * .x {", []],
    ["css", "{", []],
    ["css", "#fff {", ["selector #fff"]],

    ["sql", "CREATE OR REPLACE FUNCTION public.total_sales(", ["function public.total_sales (function)"]],
    ["sql", "  create table `shop`.`orders` (", ["type shop.orders (table)"]],
    ["sql", 'Create View "Active Users" as', ["type Active (view)"]],
    ["sql", "create index [ix_name] on t(x);", ["type ix_name (index)"]],
    ["sql", "create procedure load_all()", ["function load_all (procedure)"]],
    ["sql", "create tables x", []],
    ["sql", "select * from x;", []],

    ["py", "class Undefined(Base):", ["class Undefined"]],
    ["py", "    async def fetch(self):", ["function fetch"]],
    ["py", "def run (x):", ["function run"]],
    ["py", "define = 3", []],

    ["rb", "  def valid?", ["function valid?"]],
    ["rb", "def save!", ["function save!"]],
    ["rb", "class Admin::User < Base", ["class Admin::User"]],
    ["rb", "module Billing", ["module Billing"]],

    ["rs", "pub async fn handle<T>(x: T) {", ["function handle"]],
    ["rs", "fn main() {", ["function main"]],
    ["rs", "pub struct Point {", ["type Point"]],
    ["rs", "trait Shape {", ["type Shape"]],
    ["rs", "impl<T> Stack<T> {", ["type Stack"]],
    ["rs", "impl Display for Point {", ["type Display"]],
    ["rs", "let f = fn_ptr;", []],

    ["go", "func (s *Server) Start(ctx context.Context) error {", ["function Start"]],
    ["go", "func main() {", ["function main"]],
    ["go", "type Handler interface {", ["type Handler"]],
    ["go", "type ID = string", []],

    ["ps1", "Function Get-Item-Count {", ["function Get-Item-Count"]],
    ["sh", "function deploy_all {", ["function deploy_all"]],
    ["bash", "build-site () {", ["function build-site"]],
    ["zsh", "run()", []],

    ["php", "    public static function create(array $a) {", ["function create"]],
    ["php", "abstract class Repository", ["class Repository"]],
    ["php", "  const MAX_SIZE = 10;", ["constant MAX_SIZE"]],
    ["php", "define('APP_ENV', 'prod');", ["constant APP_ENV"]],

    ["ts", "export default async function main() {", ["function main"]],
    ["js", "function $init() {", ["function $init"]],
    ["ts", "export abstract class Shape {", ["type Shape"]],
    ["tsx", "export interface Props {", ["type Props"]],
    ["ts", "type Id = string;", ["type Id"]],
    ["js", "export const load = async (id) => {", ["function load"]],
    ["js", "let double = x => x * 2;", ["function double"]],
    ["js", "const value = compute(1);", []],
    ["ts", "  private async load(id: string): Promise<Map<string, number[]>> {", ["method load"]],
    ["js", "  static get size() {", ["method size"]],
    ["js", "  get() {", ["method get"]],
    ["js", "  if (ready) {", []],
    ["js", "  } else if (x) {", []],
    ["js", "  for (const x of y) {", []],
    ["js", "  function (x) {", []],
    ["js", "  render(x) => {", []],
    ["js", "  call(a)(b) {", []],
    ["js", "// function hidden() {", []],
    ["js", " * @param {string} name", []],

    ["java", "    public static void main(String[] args) {", ["function main"]],
    ["cpp", "static inline int* alloc(size_t n)", ["function alloc"]],
    ["cpp", "    std::vector<int> parse(const char *s);", ["function parse"]],
    ["c", "int main(void) {", []],
    ["java", "public class App {", []],
    ["java", "class App {", ["class App"]],
    ["cs", "    interface IShape", ["class IShape"]],
    ["java", "    private static final int LIMIT = f(3);", []],
    ["java", "    static final int LIMIT = 3;", ["constant int"]],
    ["kt", "    while (running) {", []],
    ["c", "    f(;", []],
    [null, "struct Node {", ["class Node"]],
  ];
  for (const [extension, line, expected] of cases) {
    assert.deepEqual(symbolsOf(extension, line), expected, `${extension}: ${line}`);
  }
});

test("symbols keep their lines and order, and stop at the limit", () => {
  const text = ["# One", "", "text", "## One", "# One"].join("\n");
  assert.deepEqual(
    scanSymbols(text, "md").map((s) => [s.line, s.name]),
    [[1, "One"], [4, "One"], [5, "One"]],
  );
  const many = Array.from({ length: 900 }, (_, i) => `def f${i}():`).join("\n");
  const kept = scanSymbols(many, "py");
  assert.equal(kept.length, SYMBOL_LIMIT);
  assert.equal(kept.at(-1).name, `f${SYMBOL_LIMIT - 1}`);
  assert.equal(kept.at(-1).line, SYMBOL_LIMIT);
  const twice = scanSymbols("def a():\ndef a():", "py");
  assert.deepEqual(twice.map((s) => s.line), [1, 2]);
});

/// Lines made to make a backtracking pattern retry its way through them.
function hostileLines(size) {
  const spaces = " ".repeat(size);
  return {
    spaces: spaces + "x",
    spacesCall: spaces + "f(;",
    spacesTag: spaces + "<a" + " b".repeat(size / 2),
    modifiers: "public static ".repeat(size / 14) + "f(;",
    scriptModifiers: "  " + "static async ".repeat(size / 13) + "f(a",
    phpModifiers: "public ".repeat(size / 7) + "function",
    unclosed: "  void f(" + "int a, ".repeat(size / 7),
    unclosedArrow: "const f = (" + "a, ".repeat(size / 3),
    tags: "<a b".repeat(size / 4),
    ids: "<a" + ' id="x\' id=\'x"'.repeat(size / 14) + ">",
    quotes: "<section" + " id='".repeat(size / 10) + ' id="'.repeat(size / 10) + ">",
    receivers: "func (" + "r ".repeat(size / 2),
    generics: "impl<" + "T, ".repeat(size / 3),
    sql: "create " + "or replace ".repeat(size / 11),
    css: "@media " + "a, ".repeat(size / 3),
    heading: "#".repeat(6) + " ".repeat(size),
  };
}

const EXTENSIONS = [null, "md", "html", "php", "css", "sql", "py", "rb", "rs", "go", "ps1", "sh", "js", "ts", "java"];

test("every scanner stays linear in the line on lines that make patterns backtrack", { timeout: 60_000 }, () => {
  // A linear scan of 20,000 characters takes well under a millisecond per
  // line here; a quadratic one takes seconds. Against a 1,000-character line
  // the time may grow about twenty-fold, never four hundred-fold.
  const long = Object.values(hostileLines(20_000)).join("\n");
  const short = Object.values(hostileLines(1_000)).join("\n");
  for (const extension of EXTENSIONS) {
    const { longTime, ratio } = growth((text) => scanSymbols(text, extension), short, long);
    assert.ok(longTime < 250, `${extension}: ${longTime.toFixed(1)} ms on 20,000-character lines`);
    assert.ok(ratio < 120, `${extension}: ${ratio.toFixed(0)} times the 1,000-character lines`);
  }
});

test("the filter matches name, kind and detail, and each row's note names its line", () => {
  const symbols = scanSymbols(["# Guide", "## Setup", "### Tips"].join("\n"), "md");
  const cases = [
    ["", ["Guide", "Setup", "Tips"]],
    ["  SET ", ["Setup"]],
    ["section ##", ["Setup", "Tips"]],
    ["guide section #", ["Guide"]],
    ["class", []],
  ];
  for (const [filter, names] of cases) assert.deepEqual(filterSymbols(symbols, filter).map((s) => s.name), names, `filter ${JSON.stringify(filter)}`);
  assert.equal(symbolDetailText(symbols[1]), "## / line 2");
  assert.equal(symbolDetailText({ name: "f", kind: "function", line: 9 }), "line 9");
});

test("the tab's path, else its title, chooses the scanners; no tab or light mode gives none", () => {
  const tab = { path: "/w/notes.MD", title: "notes.MD", text: "# A\ndef b():", lightweightMode: false };
  assert.deepEqual(tabSymbols(tab).map((s) => s.name), ["A"]);
  assert.deepEqual(tabSymbols({ ...tab, path: null, title: "Untitled.py" }).map((s) => s.name), ["b"]);
  assert.equal(symbolExtension({ path: "/w/Makefile", title: "x.py" }), "py");
  assert.deepEqual(tabSymbols({ ...tab, lightweightMode: true }), []);
  assert.deepEqual(tabSymbols(null), []);
});
