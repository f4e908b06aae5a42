// Keeps the whole site for reading offline, one edition at a time: every file is cached at the
// first visit, answers come from the cache first, and a new edition waits until the reader
// reloads for it or no page of the old one is open any more.
const FILES = SITE_FILES;
const EDITION = SITE_EDITION;
const CACHE = `papertrove-${EDITION}`;
// The one page, whichever address it was opened by: the folder or its index.html, with the
// program chosen by the query.
const PAGE = './';
const folder = new URL(PAGE, location).pathname;
const isPage = (url) => url.origin === location.origin &&
                        (url.pathname === folder || url.pathname === `${folder}index.html`);

// The page is first looked for by the address the reader opened, where the browser has just
// put it; the files named after their contents likewise. Either is taken from the browser's
// cache only when it is certainly this edition's: a file whose name holds its contents' hash
// always is, the page when it carries this edition's mark. Everything else comes from the
// server past the browser's cache ('reload'), which a month-old file on a server that sends no
// Cache-Control would otherwise answer for days with the old edition.
async function pageAddress() {
  const opened = await self.clients.matchAll({ type: 'window', includeUncontrolled: true });
  return opened.map((client) => new URL(client.url)).find(isPage)?.href ?? PAGE;
}

async function fetchChecked(url, cache) {
  const response = await fetch(url, { cache });
  if (!response.ok) throw new Error(`${url} answered ${response.status}`);
  return response;
}

async function thisEditionsPage() {
  const mark = `<meta name="edition" content="${EDITION}">`;
  const cached = await fetch(await pageAddress(), { cache: 'force-cache' }).catch(() => null);
  if (cached?.ok && (await cached.clone().text()).includes(mark)) return cached;
  const page = await fetchChecked(PAGE, 'reload');
  if (!(await page.clone().text()).includes(mark)) {
    throw new Error('the server has another edition of the page than of this service worker');
  }
  return page;
}

async function contentNamed(file) {
  const cached = await fetch(file, { cache: 'force-cache' }).catch(() => null);
  // Not a failure that the browser kept, say from a moment when the file was not yet there.
  return cached?.ok ? cached : fetchChecked(file, 'reload');
}

async function install() {
  const cache = await caches.open(CACHE);
  const [page, ...files] = await Promise.all([thisEditionsPage(), ...FILES.map(contentNamed)]);
  await Promise.all([cache.put(PAGE, page), ...files.map((r, i) => cache.put(FILES[i], r))]);
}

self.addEventListener('install', (event) => {
  // The first edition has no running page to keep in step with; a later one waits.
  event.waitUntil(install().then(() => self.registration.active || self.skipWaiting()));
});

// The reader asked for the new edition (the page's "New edition: reload").
self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('papertrove-') && n !== CACHE)
      .map((n) => caches.delete(n))))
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
