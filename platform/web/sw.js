// Keeps the game's files for playing offline, a build at a time. Each build's
// files go into a cache named after their content, installed whole or not at
// all; the worker of a newer build takes over as soon as its cache is full.
// Every page takes all of its files from the cache that gave it index.html,
// so that a page never runs a mix of two builds, whenever a new one arrives
// while it loads; a build's cache goes once no open page uses it.
"use strict";

// Written by the build from what the site folder holds (tools/web/site_worker.py).
const BUILD = "brindlewick-@BUILD@";
const FILES = @FILES@;

// The build each open page started from, kept in a cache of its own because a
// worker's variables last only while it runs.
const PAGES = "brindlewick-pages";
const scope = self.registration.scope;
const home = new URL("index.html", scope).href;
const pageKey = (id) => new URL("page/" + encodeURIComponent(id), scope).href;

self.addEventListener("install", (event) => {
  // addAll stores nothing unless every file arrives; a file other than the one
  // listed (a host half-way through a deploy) fails its integrity check, and
  // the HTTP cache is asked to revalidate, so it cannot hand over an older one.
  const requests = FILES.map(([name, integrity]) => new Request(name, { cache: "no-cache", integrity }));
  event.waitUntil((async () => {
    try {
      await (await caches.open(BUILD)).addAll(requests);
    } catch (e) {
      await caches.delete(BUILD);
      throw e;
    }
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => event.waitUntil(forgetUnusedBuilds()));

self.addEventListener("fetch", (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== "GET" || !url.href.startsWith(scope))
    return;
  url.search = url.hash = "";
  if (request.mode === "navigate") {
    if (url.href === scope || url.href === home)
      event.respondWith(startPage(event));
  } else {
    event.respondWith(pageFile(event, url.href));
  }
});

async function startPage(event) {
  const page = await caches.match(home, { cacheName: BUILD });
  if (!page)
    return fetch(event.request);  // the browser dropped the cache: the host serves this visit
  if (event.resultingClientId) {
    await (await caches.open(PAGES)).put(pageKey(event.resultingClientId), new Response(BUILD));
    event.waitUntil(forgetUnusedBuilds(event.resultingClientId));
  }
  return page;
}

async function pageFile(event, href) {
  let build = BUILD;
  if (event.clientId) {
    const record = await caches.match(pageKey(event.clientId), { cacheName: PAGES });
    if (record)
      build = await record.text();
  }
  // Not a file of the page's build (nor of any, once storage was cleared): the host's.
  return (await caches.match(href, { cacheName: build })) || fetch(event.request);
}

// A page being opened is not among the clients yet: startPage names it.
async function forgetUnusedBuilds(opening) {
  const open = new Set((await self.clients.matchAll({ includeUncontrolled: true })).map((client) => client.id));
  open.add(opening);
  const used = new Set([BUILD]);
  const pages = await caches.open(PAGES);
  for (const request of await pages.keys()) {
    const id = decodeURIComponent(request.url.slice(pageKey("").length));
    if (open.has(id))
      used.add(await (await pages.match(request)).text());
    else
      await pages.delete(request);
  }
  for (const name of await caches.keys())
    if (name.startsWith("brindlewick-") && name !== PAGES && !used.has(name))
      await caches.delete(name);
}
