// The page's side of the window backend (page.h): each window a frame in
// the page, its canvas the client area; what the person does to a frame
// queued for the program; the program's turns; its dialogs and console.
// What tests and measurements read is in globalThis.quorvellPage.

var LibraryQuorvellPage = {
  $QuorvellPage__postset: 'QuorvellPage.init();',
  $QuorvellPage: {
    // The stand-in's frame metrics: the outer size less these is the client.
    FRAME: 4,
    CAPTION: 19,
    windows: {},
    nextId: 1,
    events: [],
    query: null,
    // For tests and measurements: frames presented and when, the hash of
    // the pictures asked for (?hash=1,30,...), the exit code once ended.
    state: {frames: 0, skipped: 0, firstFrameAt: null, lastFrameAt: null, exitCode: null,
            ended: false, hashes: {}, hashNext: [], clientWidth: 0, clientHeight: 0},

    init: function() {
      var query = new URLSearchParams(location.search);
      QuorvellPage.query = query;
      var asked = query.get('hash');
      QuorvellPage.hashAt = {};
      if (asked) asked.split(',').forEach(function(n) { QuorvellPage.hashAt[+n] = true; });
      var state = QuorvellPage.state;
      // A hash of the next picture put into a canvas, for a test.
      state.hashNextFrame = function() {
        return new Promise(function(resolve) { state.hashNext.push(resolve); });
      };
      globalThis.quorvellPage = state;
      document.addEventListener('visibilitychange', function() {
        var kind = document.hidden ? 3 : 4;
        for (var id in QuorvellPage.windows) QuorvellPage.events.push([kind, +id, 0, 0]);
      });
      var channel = new MessageChannel();
      channel.port1.onmessage = function() {
        var wake = QuorvellPage.wake;
        QuorvellPage.wake = null;
        if (wake) wake();
      };
      QuorvellPage.channel = channel;
    },

    // FNV-1a over each pixel's R, G and B: what the native tests compute of
    // a headless frame, so that the two pictures can be compared.
    hash: function(data) {
      var h = 0x811c9dc5;
      for (var i = 0; i < data.length; i += 4) {
        h = Math.imul(h ^ data[i], 16777619);
        h = Math.imul(h ^ data[i + 1], 16777619);
        h = Math.imul(h ^ data[i + 2], 16777619);
      }
      return ('0000000' + (h >>> 0).toString(16)).slice(-8);
    },

    element: function(tag, className, parent) {
      var e = document.createElement(tag);
      e.className = className;
      if (parent) parent.appendChild(e);
      return e;
    },

    setClientSize: function(w, width, height) {
      w.canvas.style.width = width + 'px';
      w.canvas.style.height = height + 'px';
      w.frame.style.width = width + 'px';  // the borders are the frame's sides
    },

    // The drag handle: the client area follows the pointer, and the program
    // is told each new size (only the latest one still queued counts).
    attachResize: function(id, w) {
      var start = null;
      w.handle.addEventListener('pointerdown', function(e) {
        start = {x: e.clientX, y: e.clientY, width: w.clientWidth, height: w.clientHeight};
        w.handle.setPointerCapture(e.pointerId);
        e.preventDefault();
      });
      w.handle.addEventListener('pointermove', function(e) {
        if (!start) return;
        var width = Math.max(0, Math.min(8192, start.width + Math.round(e.clientX - start.x)));
        var height = Math.max(0, Math.min(8192, start.height + Math.round(e.clientY - start.y)));
        if (width === w.clientWidth && height === w.clientHeight) return;
        w.clientWidth = width;
        w.clientHeight = height;
        QuorvellPage.setClientSize(w, width, height);
        var events = QuorvellPage.events;
        var last = events[events.length - 1];
        if (last && last[0] === 2 && last[1] === id) events.pop();
        events.push([2, id, width, height]);
      });
      var end = function() { start = null; };
      w.handle.addEventListener('pointerup', end);
      w.handle.addEventListener('pointercancel', end);
    },
  },

  quorvell_page_open_window__deps: ['$QuorvellPage'],
  quorvell_page_open_window: function(title, left, top, width, height) {
    var P = QuorvellPage;
    var text = UTF8ToString(title);
    var frame = P.element('div', 'quorvell-frame', null);
    var caption = P.element('div', 'quorvell-caption', frame);
    P.element('span', 'quorvell-title', caption).textContent = text;
    var close = P.element('button', 'quorvell-close', caption);
    close.type = 'button';
    close.title = 'Close';
    close.setAttribute('aria-label', 'Close');
    close.textContent = '\u2715';
    var canvas = P.element('canvas', 'quorvell-client', frame);
    var handle = P.element('div', 'quorvell-handle', frame);
    var context = canvas.getContext('2d', {alpha: false});
    if (!context) return 0;
    var id = P.nextId++;
    var w = {frame: frame, canvas: canvas, context: context, handle: handle,
             clientWidth: width, clientHeight: height};
    P.windows[id] = w;
    // The client area's place on the page is the window's on the screen.
    frame.style.left = (left - P.FRAME) + 'px';
    frame.style.top = (top - P.FRAME - P.CAPTION) + 'px';
    frame.hidden = true;
    canvas.width = width;
    canvas.height = height;
    P.setClientSize(w, width, height);
    close.addEventListener('click', function() { P.events.push([1, id, 0, 0]); });
    P.attachResize(id, w);
    document.title = text;
    document.body.appendChild(frame);
    P.state.clientWidth = width;
    P.state.clientHeight = height;
    return id;
  },

  quorvell_page_show_window__deps: ['$QuorvellPage'],
  quorvell_page_show_window: function(id) {
    var w = QuorvellPage.windows[id];
    if (w) w.frame.hidden = false;
  },

  quorvell_page_close_window__deps: ['$QuorvellPage'],
  quorvell_page_close_window: function(id) {
    var w = QuorvellPage.windows[id];
    if (!w) return;
    w.frame.remove();
    delete QuorvellPage.windows[id];
  },

  quorvell_page_put_frame__deps: ['$QuorvellPage'],
  quorvell_page_put_frame: function(id, rgba, width, height) {
    var P = QuorvellPage, state = P.state, w = P.windows[id];
    if (!w) return;
    if (w.canvas.width !== width || w.canvas.height !== height) {
      w.canvas.width = width;
      w.canvas.height = height;
    }
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    w.context.putImageData(new ImageData(pixels, width, height), 0, 0);
    var frame = ++state.frames;
    var now = performance.now();
    if (state.firstFrameAt === null) state.firstFrameAt = now;
    state.lastFrameAt = now;
    state.clientWidth = width;
    state.clientHeight = height;
    if (P.hashAt[frame] || state.hashNext.length) {
      // What the canvas holds, read back: the picture a person sees.
      var seen = {frame: frame, width: width, height: height,
                  hash: P.hash(w.context.getImageData(0, 0, width, height).data)};
      if (P.hashAt[frame]) state.hashes[frame] = seen;
      var waiting = state.hashNext;
      state.hashNext = [];
      waiting.forEach(function(resolve) { resolve(seen); });
    }
  },

  quorvell_page_skip_frame__deps: ['$QuorvellPage'],
  quorvell_page_skip_frame: function(id) {
    QuorvellPage.state.skipped++;
  },

  quorvell_page_next_event__deps: ['$QuorvellPage'],
  quorvell_page_next_event: function(id, width, height) {
    var e = QuorvellPage.events.shift();
    if (!e) return 0;
    HEAP32[id >> 2] = e[1];
    HEAP32[width >> 2] = e[2];
    HEAP32[height >> 2] = e[3];
    return e[0];
  },

  quorvell_page_wait_for_display__deps: ['$QuorvellPage'],
  quorvell_page_wait_for_display: function() {
    return Asyncify.handleSleep(function(wakeUp) { requestAnimationFrame(function() { wakeUp(); }); });
  },

  quorvell_page_yield__deps: ['$QuorvellPage'],
  quorvell_page_yield: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      QuorvellPage.wake = wakeUp;
      QuorvellPage.channel.port2.postMessage(0);
    });
  },

  quorvell_page_hidden: function() {
    return document.hidden ? 1 : 0;
  },

  quorvell_page_unpaced__deps: ['$QuorvellPage'],
  quorvell_page_unpaced: function() {
    return QuorvellPage.query.has('unpaced') ? 1 : 0;
  },

  quorvell_page_message_box__deps: ['$QuorvellPage'],
  quorvell_page_message_box: function(caption, text) {
    var P = QuorvellPage;
    var title = UTF8ToString(caption), body = UTF8ToString(text);
    return Asyncify.handleSleep(function(wakeUp) {
      var shade = P.element('div', 'quorvell-shade', document.body);
      var dialog = P.element('div', 'quorvell-dialog', shade);
      dialog.setAttribute('role', 'alertdialog');
      P.element('div', 'quorvell-caption', dialog).textContent = title;
      P.element('p', 'quorvell-message', dialog).textContent = body;
      var ok = P.element('button', 'quorvell-ok', dialog);
      ok.type = 'button';
      ok.textContent = 'OK';
      ok.addEventListener('click', function() { shade.remove(); wakeUp(); });
      ok.focus();
    });
  },

  quorvell_page_console: function(text) {
    console.log(UTF8ToString(text).replace(/\n$/, ''));
  },

  quorvell_page_trace_asked__deps: ['$QuorvellPage'],
  quorvell_page_trace_asked: function() {
    return QuorvellPage.query.has('trace') ? 1 : 0;
  },

  quorvell_page_ended__deps: ['$QuorvellPage'],
  quorvell_page_ended: function(code) {
    var state = QuorvellPage.state;
    state.exitCode = code;
    state.ended = true;
    var status = document.getElementById('quorvell-status');
    if (status) {
      status.textContent = 'Quorvell has ended with exit code ' + code +
          (code === 0 ? '.' : ': it could not set itself up.') + ' Reload the page to run it again.';
      status.hidden = false;
    }
  },
};

mergeInto(LibraryManager.library, LibraryQuorvellPage);
