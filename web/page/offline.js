// The offline copy and new editions. The service worker that keeps the site is asked on every
// load whether the server has a new edition; one that is ready while this page runs waits, and
// the bar offers it ("New edition: reload") rather than changing code under a running program.
const offer = document.getElementById('edition');

async function keepOffline() {
  const worker = navigator.serviceWorker;
  // Its script always comes from the server, never from the browser's cache.
  const registration = await worker.register('sw.js', { updateViaCache: 'none' });
  // The first edition takes over at once; only one that waits for this page is offered.
  const ready = () => {
    if (worker.controller) offer.hidden = false;
  };
  if (registration.waiting) ready();
  registration.addEventListener('updatefound', () => {
    const incoming = registration.installing;
    incoming?.addEventListener('statechange', () => {
      if (incoming.state === 'installed') ready();
    });
  });
  offer.addEventListener('click', () => {
    const waiting = registration.waiting;
    // Another page of the site took it in already.
    if (!waiting) return location.reload();
    worker.addEventListener('controllerchange', () => location.reload(), { once: true });
    return waiting.postMessage('take-over');
  });
  // register() goes to the server only for a worker it does not have; offline this fails, and
  // the copy at hand is what there is.
  if (registration.active) await registration.update().catch(() => {});
}

// After the first screen is painted: nothing of this is in its way.
if ('serviceWorker' in navigator && location.protocol !== 'file:') {
  addEventListener('qav-frame', () => requestAnimationFrame(() => setTimeout(() => {
    keepOffline().catch((e) => console.warn('offline copy:', e));
  })), { once: true });
}
