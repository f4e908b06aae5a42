// Keeps the whole site for reading offline: every file is cached at the first visit, and
// answers come from the cache first.
const FILES = SITE_FILES;
const CACHE = `papertrove-${SITE_VERSION}`;
// The one page, whichever address it was opened by: the folder or its index.html, with the
// program chosen by the query.
const PAGE = './';
const folder = new URL(PAGE, location).pathname;
const isPage = (url) => url.origin === location.origin &&
                        (url.pathname === folder || url.pathname === `${folder}index.html`);

// The page is asked for again by the address the reader opened, so that the browser's own
// cache answers it rather than the server a second time.
async function pageAddress() {
  const opened = await self.clients.matchAll({ type: 'window', includeUncontrolled: true });
  return opened.map((client) => new URL(client.url)).find(isPage)?.href ?? PAGE;
}

async function install() {
  const cache = await caches.open(CACHE);
  const page = await fetch(await pageAddress());
  if (!page.ok) throw new Error(`the page answered ${page.status}`);
  await Promise.all([cache.put(PAGE, page), cache.addAll(FILES)]);
}

self.addEventListener('install', (event) => {
  event.waitUntil(install().then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  // The program is chosen by the query; the files are the same.
  const page = event.request.mode === 'navigate' && isPage(new URL(event.request.url));
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(page ? PAGE : event.request, { ignoreSearch: true }))
    .then((hit) => hit || fetch(event.request)));
});
