// Hands the page's files to its service worker (sw.js), which keeps them for
// playing offline. Only once the page has loaded, so that a first visit's
// files come first and the worker's copies after them.
"use strict";
if ("serviceWorker" in navigator) {
  window.addEventListener("load", () => {
    navigator.serviceWorker.register("sw.js").catch((e) => console.warn(`The game cannot be kept for offline play: ${e}`));
  });
}
