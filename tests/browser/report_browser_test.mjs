// Opens a freshly written report in headless Chromium and checks what only a
// browser can show: no network use, the contact dialog's opening, closing,
// focus and copy button, the responsive grids and the print rules.
//
// Usage: node report_browser_test.mjs FIXTURE_WRITER WORK_FOLDER
// Exits 77 (skipped) when Chromium is not installed.

import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";

const CHROMIUM = "/usr/bin/chromium";
const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];
const COPIED = "✓ 已复制微信号";
const COPY_FAILED = "复制失败，请手动选择号码";
const COPY_IDLE = "复制微信号";

if (!existsSync(CHROMIUM)) {
  console.log(`跳过：没有找到 ${CHROMIUM}`);
  process.exit(77);
}
const [fixtureWriter, workFolder] = process.argv.slice(2);
if (!fixtureWriter || !workFolder) {
  console.error("usage: node report_browser_test.mjs FIXTURE_WRITER WORK_FOLDER");
  process.exit(2);
}
const { chromium } = await import("playwright-core");

mkdirSync(workFolder, { recursive: true });
const reportPath = execFileSync(fixtureWriter, [join(workFolder, "report")], {
  encoding: "utf8",
}).trim();
const reportUrl = pathToFileURL(reportPath).href;

let context;
let page;
let profile;
const requests = [];
const dialogs = [];

before(async () => {
  profile = mkdtempSync(join(workFolder, "profile-"));
  context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_ARGS,
    viewport: { width: 1200, height: 900 },
  });
  context.on("request", (request) => requests.push(request.url()));
  // Anything but the report itself and inline data is refused outright.
  await context.route(
    (url) => url.href !== reportUrl && url.protocol !== "data:",
    (route) => route.abort(),
  );
  await context.clock.install();
  page = context.pages()[0] ?? (await context.newPage());
  page.on("dialog", (dialog) => {
    dialogs.push(dialog.message());
    dialog.dismiss();
  });
  await page.goto(reportUrl, { waitUntil: "load" });
  // From here on the page's timers run only when a test moves the clock.
  await context.clock.pauseAt(Date.now() + 60_000);
});

after(async () => {
  await context?.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
});

const isOpen = () =>
  page.evaluate(() => {
    const modal = document.getElementById("contact-modal");
    return modal.classList.contains("is-open");
  });

const dialogState = () =>
  page.evaluate(() => {
    const modal = document.getElementById("contact-modal");
    return {
      open: modal.classList.contains("is-open"),
      ariaHidden: modal.getAttribute("aria-hidden"),
      displayed: getComputedStyle(modal).display !== "none",
      bodyOverflow: document.body.style.overflow,
      focus: document.activeElement ? document.activeElement.id : "",
    };
  });

async function openByClick() {
  await page.click("#open-contact-modal");
  assert.deepEqual(await dialogState(), {
    open: true,
    ariaHidden: "false",
    displayed: true,
    bodyOverflow: "hidden",
    focus: "copy-wechat",
  });
}

async function assertClosedWithFocusOnOpener() {
  assert.deepEqual(await dialogState(), {
    open: false,
    ariaHidden: "true",
    displayed: false,
    bodyOverflow: "",
    focus: "open-contact-modal",
  });
}

const gridTracks = (selector) =>
  page.$eval(selector, (el) => getComputedStyle(el).gridTemplateColumns.split(" ").length);

const copyButtonState = () =>
  page.$eval("#copy-wechat", (el) => ({
    text: el.textContent,
    success: el.classList.contains("copy-success"),
  }));

describe("report page", () => {
  test("loads nothing but itself", async () => {
    const foreign = requests.filter((url) => url !== reportUrl && !url.startsWith("data:"));
    assert.deepEqual(foreign, []);
    assert.ok(requests.includes(reportUrl));
  });

  test("shows outside names as literal text", async () => {
    const facts = await page.evaluate(() => ({
      images: document.images.length,
      bold: document.querySelectorAll("b").length,
      italic: document.querySelectorAll("i").length - document.querySelectorAll(".status-legend i").length,
      title: document.title,
      eyebrow: document.querySelector(".eyebrow").textContent,
      meta: document.querySelector(".hero-meta").textContent,
      examples: document.querySelector("table").textContent,
      cards: document.querySelector(".kb-grid").textContent,
    }));
    assert.equal(facts.images, 1);
    assert.equal(facts.bold, 0);
    assert.equal(facts.italic, 0);
    assert.equal(facts.title, "远山科技 <R&D> \"总部\" '华东'Quorvane报告");
    assert.equal(facts.eyebrow, "远山科技 <R&D> \"总部\" '华东'");
    assert.ok(facts.meta.includes("体检范围：<b>&amp;"), facts.meta);
    assert.ok(facts.examples.includes("<img src=x onerror=alert(1)>.txt"));
    assert.ok(facts.cards.includes("<i>技术文档</i>库"));
    assert.deepEqual(dialogs, []);
  });

  test("opens the dialog by click and closes it by its backdrop", async () => {
    await openByClick();
    // Clicks inside the dialog box keep it open.
    for (const inside of [".contact-qr img", ".contact-name", ".contact-detail h2", ".contact-qr"]) {
      await page.click(inside);
      assert.equal(await isOpen(), true, inside);
    }
    await page.mouse.click(4, 4); // the dark backdrop around the box
    await assertClosedWithFocusOnOpener();
  });

  test("closes by either close control and by Escape", async () => {
    for (const close of [
      () => page.click(".modal-close"),
      () => page.click(".modal-button.secondary"),
      () => page.keyboard.press("Escape"),
    ]) {
      await openByClick();
      await close();
      await assertClosedWithFocusOnOpener();
    }
    // Escape while closed changes nothing.
    await page.keyboard.press("Escape");
    await assertClosedWithFocusOnOpener();
  });

  test("opens by keyboard and gives the focus back", async () => {
    await page.focus("#open-contact-modal");
    await page.keyboard.press("Enter");
    const state = await dialogState();
    assert.equal(state.open, true);
    assert.equal(state.focus, "copy-wechat");
    await page.keyboard.press("Escape");
    await assertClosedWithFocusOnOpener();
  });

  test("copy button reports its result and returns to idle after 2200 ms", async () => {
    await openByClick();
    await page.click("#copy-wechat");
    await page.waitForFunction(
      (idle) => document.getElementById("copy-wechat").textContent !== idle,
      COPY_IDLE,
    );
    const shown = await copyButtonState();
    assert.ok([COPIED, COPY_FAILED].includes(shown.text), shown.text);
    assert.equal(shown.success, shown.text === COPIED);
    await context.clock.runFor(2199);
    assert.deepEqual(await copyButtonState(), shown);
    await context.clock.runFor(1);
    assert.deepEqual(await copyButtonState(), { text: COPY_IDLE, success: false });
  });

  test("copy button shows success and failure as the clipboard answers", async () => {
    // Success through the clipboard interface.
    await page.evaluate(() => {
      Object.defineProperty(navigator, "clipboard", {
        configurable: true,
        value: { writeText: () => Promise.resolve() },
      });
    });
    await page.click("#copy-wechat");
    await page.waitForFunction((text) => document.getElementById("copy-wechat").textContent === text, COPIED);
    assert.deepEqual(await copyButtonState(), { text: COPIED, success: true });
    // A second click 1000 ms later does not delay the return to idle.
    await context.clock.runFor(1000);
    await page.click("#copy-wechat");
    await context.clock.runFor(1200);
    assert.deepEqual(await copyButtonState(), { text: COPY_IDLE, success: false });
    await context.clock.runFor(1000);

    // A refused write falls back to the copy command; that fails as well.
    await page.evaluate(() => {
      Object.defineProperty(navigator, "clipboard", {
        configurable: true,
        value: { writeText: () => Promise.reject(new Error("denied")) },
      });
      document.execCommand = () => false;
    });
    await page.click("#copy-wechat");
    await page.waitForFunction(
      (text) => document.getElementById("copy-wechat").textContent === text,
      COPY_FAILED,
    );
    assert.deepEqual(await copyButtonState(), { text: COPY_FAILED, success: false });
    assert.equal(await page.$$eval("textarea", (fields) => fields.length), 0);
    await context.clock.runFor(2200);
    assert.deepEqual(await copyButtonState(), { text: COPY_IDLE, success: false });
    await page.keyboard.press("Escape");
  });

  test("key figures and dialog follow the window width", async () => {
    const expected = [
      { width: 1200, metrics: 3, dialog: 2, actions: "row" },
      { width: 800, metrics: 2, dialog: 2, actions: "row" },
      { width: 680, metrics: 2, dialog: 1, actions: "column" },
    ];
    for (const { width, metrics, dialog, actions } of expected) {
      await page.setViewportSize({ width, height: 900 });
      await openByClick();
      assert.equal(await gridTracks(".metrics"), metrics, `metrics at ${width}`);
      assert.equal(await gridTracks(".contact-dialog"), dialog, `dialog at ${width}`);
      const direction = await page.$eval(
        ".contact-modal-actions",
        (el) => getComputedStyle(el).flexDirection,
      );
      assert.equal(direction, actions, `dialog buttons at ${width}`);
      await page.keyboard.press("Escape");
    }
    await page.setViewportSize({ width: 1200, height: 900 });
  });

  test("print hides the call to action and the dialog", async () => {
    await openByClick();
    await page.emulateMedia({ media: "print" });
    const printed = await page.evaluate(() => ({
      button: getComputedStyle(document.querySelector(".cta-button")).display,
      dialog: getComputedStyle(document.getElementById("contact-modal")).display,
      hero: getComputedStyle(document.querySelector(".hero")).printColorAdjust,
      shadow: getComputedStyle(document.querySelector(".report")).boxShadow,
    }));
    assert.deepEqual(printed, { button: "none", dialog: "none", hero: "exact", shadow: "none" });
    await page.emulateMedia({ media: "screen" });
    await page.keyboard.press("Escape");
  });
});
