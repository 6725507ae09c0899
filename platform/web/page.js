// Starts the game in the page: fetches what the program reads from its
// working directory and the module, showing how much has arrived, then runs
// the program and says when it has ended or failed.
"use strict";
(() => {
  // What the program reads from its working directory, and the fonts the
  // layer matches its text against. A file the server lacks is simply not
  // there, as on the desktop.
  const files = ["background.jpg", "lamp.png", "fonts/DejaVuSans-Bold.ttf", "fonts/BrindlewickGothic.ttf"];
  const errors = [];
  const body = document.body;
  const fail = (text) => {
    document.getElementById("failure").textContent = text;
    body.className = "failed";
  };
  for (const button of document.querySelectorAll("[data-reload]"))
    button.addEventListener("click", () => location.reload());
  // The game takes the right button for itself, and a long press on a phone.
  document.getElementById("canvas").addEventListener("contextmenu", (ev) => ev.preventDefault());

  // ---- Progress: bytes received out of those the responses announce.
  const progress = document.getElementById("progress");
  const amount = document.getElementById("amount");
  const loads = [];
  const megabytes = (n) => (n / 1048576).toFixed(1);
  const showProgress = () => {
    let received = 0, total = 0;
    for (const load of loads) {
      received += load.received;
      total += Math.max(load.total, load.received);
    }
    if (total > 0) {
      progress.max = total;
      progress.value = received;
      amount.textContent = megabytes(received) + " MB of " + megabytes(total) + " MB";
      progress.setAttribute("aria-valuetext", amount.textContent);
    }
  };
  // A response's body, counted as it arrives; its length is known unless
  // the server compressed it (Content-Length then counts other bytes).
  const counted = (response) => {
    const load = { received: 0, total: 0 };
    loads.push(load);
    if (!response.headers.get("Content-Encoding"))
      load.total = Number(response.headers.get("Content-Length")) || 0;
    showProgress();
    if (!response.body)
      return response;
    const reader = response.body.getReader();
    const stream = new ReadableStream({
      async pull(controller) {
        const { done, value } = await reader.read();
        if (done) {
          load.total = load.received;
          showProgress();
          controller.close();
          return;
        }
        load.received += value.byteLength;
        showProgress();
        controller.enqueue(value);
      },
      cancel: (why) => reader.cancel(why),
    });
    return new Response(stream, { status: response.status, headers: response.headers });
  };
  const fetchCounted = (name) => fetch(name).then((r) => (r.ok ? counted(r) : null));

  const fetched = Promise.all(files.map((name) =>
    fetchCounted(name).then((r) => (r ? r.arrayBuffer() : null)).catch(() => null)));
  // Compiled as it arrives, through the counting stream, while the program's
  // script is still being fetched and run.
  const module = fetchCounted("brindlewick.wasm").then((response) => {
    if (!response)
      throw new Error("The game's module could not be loaded.");
    if (WebAssembly.compileStreaming)
      return WebAssembly.compileStreaming(response);
    return response.arrayBuffer().then((bytes) => WebAssembly.compile(bytes));
  });
  module.catch(() => {});  // told when the program asks for it

  // The caption shows the window's title, which the program sets.
  const caption = document.getElementById("caption");
  new MutationObserver(() => { caption.textContent = document.title; })
    .observe(document.querySelector("title"), { childList: true, characterData: true, subtree: true });

  window.Module = {
    canvas: document.getElementById("canvas"),
    instantiateWasm: (imports, receive) => {
      module
        .then((compiled) => WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled)))
        .catch((e) => fail(String(e && e.message ? e.message : e)));
      return {};
    },
    preRun: [() => {
      Module.addRunDependency("page files");
      fetched.then((buffers) => {
        Module.FS.mkdir("/fonts");
        buffers.forEach((buffer, i) => {
          if (buffer) Module.FS.writeFile("/" + files[i], new Uint8Array(buffer));
        });
        Module.removeRunDependency("page files");
      });
    }],
    onRuntimeInitialized: () => { body.className = ""; },
    print: (text) => console.log(text),
    printErr: (text) => { console.error(text); errors.push(text); },
    onExit: (code) => {
      if (code === 0) {
        body.className = "ended";
        document.getElementById("ended").focus();
      } else {
        fail(errors.join("\n") || "It stopped with exit code " + code + ".");
      }
    },
    onAbort: (what) => fail(errors.concat(String(what)).join("\n")),
  };
  // The program's exit ends it by unwinding the stack with a throw, which
  // reaches the page as an uncaught error: it is none.
  const isExit = (what) => what && what.name === "ExitStatus";
  window.addEventListener("error", (ev) => { if (isExit(ev.error)) ev.preventDefault(); });
  window.addEventListener("unhandledrejection", (ev) => { if (isExit(ev.reason)) ev.preventDefault(); });
  if (typeof WebAssembly !== "object") {
    fail("This browser does not run WebAssembly.");
    return;
  }
  const script = document.createElement("script");
  script.src = "brindlewick.js";
  script.onerror = () => fail("The game's files could not be loaded.");
  body.appendChild(script);
})();
