// Keeps this build for offline starts. A new build stamps a new version here, so the browser
// installs the new worker on the next visit; it takes over at once and the old copy is dropped.
"use strict";
const VERSION = "@VERSION@";
const CACHE = "zorvi-" + VERSION;
const FILES = ["./", "index.html", "zorvi.js", "zorvi.wasm", "zorvi.data", "manifest.webmanifest",
               "icons/icon-192.png", "icons/icon-512.png"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: "reload" }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith("zorvi-") && k !== CACHE)
      .map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  // The page's options live in its query; the cached page is the same for all of them.
  const options = request.mode === "navigate" ? { ignoreSearch: true } : {};
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(request, options))
    .then((hit) => hit || fetch(request)));
});
